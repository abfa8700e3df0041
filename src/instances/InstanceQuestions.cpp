#include "InstanceQuestions.h"

#include <QAtomicPointer>
#include <QDebug>

#include "settings/SettingsObject.h"

namespace {
QAtomicPointer<InstanceQuestions> installedInstanceQuestions;
}  // namespace

void InstanceQuestions::install(InstanceQuestions* questions)
{
    installedInstanceQuestions.storeRelease(questions);
}

InstanceQuestions* InstanceQuestions::installed()
{
    return installedInstanceQuestions.loadAcquire();
}

bool askForChangingInstanceName(QWidget* parent, const QString& oldName, const QString& newName)
{
    if (InstanceQuestions* questions = InstanceQuestions::installed())
        return questions->askForChangingInstanceName(parent, oldName, newName);
    qWarning() << "No one to ask whether to rename" << oldName << "to" << newName << "- keeping the name";
    return false;
}

UpdateChoice askIfShouldUpdate(QWidget* parent, const QString& versionText, SettingsObject* globalSettings)
{
    if (globalSettings && globalSettings->get("SkipModpackUpdatePrompt").toBool())
        return UpdateChoice::CreateNew;
    if (InstanceQuestions* questions = InstanceQuestions::installed())
        return questions->askIfShouldUpdate(parent, versionText);
    qWarning() << "No one to ask whether to update the existing pack instance - creating a new one";
    return UpdateChoice::CreateNew;
}

DeleteSavesChoice askIfShouldDeleteSaves(QWidget* parent)
{
    if (InstanceQuestions* questions = InstanceQuestions::installed())
        return questions->askIfShouldDeleteSaves(parent);
    qWarning() << "No one to ask whether to remove old save files - keeping them";
    return DeleteSavesChoice::Keep;
}
