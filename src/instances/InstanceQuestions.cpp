/*
 * Passes each question to the given InstanceQuestions object and returns its answer unchanged.
 * When that pointer is null, a fixed answer comes back instead, so a task can run with no one to
 * ask. Those fallbacks log a warning, except the one for optional files.
 */
#include "InstanceQuestions.h"

#include <QDebug>

#include "settings/SettingsObject.h"

bool askForChangingInstanceName(InstanceQuestions* questions, const QString& oldName, const QString& newName)
{
    if (questions)
        return questions->askForChangingInstanceName(oldName, newName);
    qWarning() << "No one to ask whether to rename" << oldName << "to" << newName << "- keeping the name";
    return false;
}

UpdateChoice askIfShouldUpdate(InstanceQuestions* questions, const QString& versionText, SettingsObject* globalSettings)
{
    // Checked before the pointer, so the setting wins even when someone could answer. With null
    // settings the question is still asked.
    if (globalSettings && globalSettings->get("SkipModpackUpdatePrompt").toBool())
        return UpdateChoice::CreateNew;
    if (questions)
        return questions->askIfShouldUpdate(versionText);
    qWarning() << "No one to ask whether to update the existing pack instance - creating a new one";
    return UpdateChoice::CreateNew;
}

DeleteSavesChoice askIfShouldDeleteSaves(InstanceQuestions* questions)
{
    if (questions)
        return questions->askIfShouldDeleteSaves();
    qWarning() << "No one to ask whether to remove old save files - keeping them";
    return DeleteSavesChoice::Keep;
}

bool askToTrustFiles(InstanceQuestions* questions, const QStringList& files)
{
    if (questions)
        return questions->askToTrustFiles(files);
    qWarning() << "No one to ask whether to trust" << files.size() << "files from outside the platforms - refusing";
    return false;
}

bool askToUpdateWithoutIndex(InstanceQuestions* questions)
{
    if (questions)
        return questions->askToUpdateWithoutIndex();
    qWarning() << "No one to ask whether to update a pack instance without its old file list - not updating";
    return false;
}

std::optional<QStringList> askForOptionalFiles(InstanceQuestions* questions, const QStringList& files)
{
    if (questions)
        return questions->askForOptionalFiles(files);
    // An empty list, not std::nullopt: nullopt would read as the user cancelling, while this means
    // going on with none of the optional files chosen.
    return QStringList();
}
