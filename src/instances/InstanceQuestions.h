#pragma once

#include <QString>

class QWidget;
class SettingsObject;

enum class UpdateChoice : int { UpdateExisting = 0, CreateNew = 1, Cancel = 2 };
enum class DeleteSavesChoice : int { NotAsked = 0, Delete = 1, Keep = 2 };

// The questions that pack installers ask while they run. Tasks live without widgets, so the message boxes
// are installed by the application at start-up (InstanceQuestionBoxes); without them every question gets
// the answer that keeps the user's data as it is.
class InstanceQuestions
{
public:
    virtual ~InstanceQuestions() = default;

    virtual UpdateChoice askIfShouldUpdate(QWidget* parent, const QString& versionText) = 0;
    virtual DeleteSavesChoice askIfShouldDeleteSaves(QWidget* parent) = 0;
    // True when the user wants the instance to take the new name.
    virtual bool askForChangingInstanceName(QWidget* parent, const QString& oldName, const QString& newName) = 0;

    // Not owned; null removes the installed questions.
    static void install(InstanceQuestions* questions);
    static InstanceQuestions* installed();
};

bool askForChangingInstanceName(QWidget* parent, const QString& oldName, const QString& newName);
// `versionText` follows "this same modpack", e.g. " (version 1.2)". A set "SkipModpackUpdatePrompt" in the
// global settings answers CreateNew without asking.
UpdateChoice askIfShouldUpdate(QWidget* parent, const QString& versionText, SettingsObject* globalSettings);
DeleteSavesChoice askIfShouldDeleteSaves(QWidget* parent);
