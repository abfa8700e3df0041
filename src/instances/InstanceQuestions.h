#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class SettingsObject;

enum class UpdateChoice : int { UpdateExisting = 0, CreateNew = 1, Cancel = 2 };
enum class DeleteSavesChoice : int { NotAsked = 0, Delete = 1, Keep = 2 };

// The questions that pack installers ask while they run. Tasks live without widgets, so the application hands
// them its message boxes (InstanceQuestionBoxes) through this interface; where none are given, every question
// gets the answer that keeps the user's data as it is.
class InstanceQuestions
{
public:
    virtual ~InstanceQuestions() = default;

    virtual UpdateChoice askIfShouldUpdate(const QString& versionText) = 0;
    virtual DeleteSavesChoice askIfShouldDeleteSaves() = 0;
    // True when the user wants the instance to take the new name.
    virtual bool askForChangingInstanceName(const QString& oldName, const QString& newName) = 0;
    // True when the user trusts a pack from outside the platforms that brings these files, or settings that
    // run programs; the installation stops otherwise.
    virtual bool askToTrustFiles(const QStringList& files) = 0;
    // The optional files of a pack the user wants installed enabled; nothing when the user cancelled.
    virtual std::optional<QStringList> askForOptionalFiles(const QStringList& files) = 0;
    // True when an update may go on without the old version's file list, so that none of its files can be
    // removed and some may end up twice. Declined unless an implementation asks.
    virtual bool askToUpdateWithoutIndex() { return false; }
};

// The questions asked of `questions`; a null `questions` answers without asking.
bool askForChangingInstanceName(InstanceQuestions* questions, const QString& oldName, const QString& newName);
// `versionText` follows "this same modpack", e.g. " (version 1.2)". A set "SkipModpackUpdatePrompt" in the
// global settings answers CreateNew without asking.
UpdateChoice askIfShouldUpdate(InstanceQuestions* questions,
                               const QString& versionText,
                               SettingsObject* globalSettings);
DeleteSavesChoice askIfShouldDeleteSaves(InstanceQuestions* questions);
// Nobody to ask means nobody trusted the files: false.
bool askToTrustFiles(InstanceQuestions* questions, const QStringList& files);
// Nobody to ask leaves the instance as it is: false.
bool askToUpdateWithoutIndex(InstanceQuestions* questions);
// Nobody to ask chooses none: every optional file is installed disabled.
std::optional<QStringList> askForOptionalFiles(InstanceQuestions* questions, const QStringList& files);
