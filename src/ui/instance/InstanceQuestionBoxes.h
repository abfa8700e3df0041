#pragma once

#include <QCoreApplication>

#include "instances/InstanceQuestions.h"

// The pack installers' questions as modal message boxes with selectable text, over the window that is
// active when the question comes.
class InstanceQuestionBoxes final : public InstanceQuestions
{
    Q_DECLARE_TR_FUNCTIONS(InstanceQuestionBoxes)

public:
    UpdateChoice askIfShouldUpdate(const QString& versionText) override;
    DeleteSavesChoice askIfShouldDeleteSaves() override;
    bool askForChangingInstanceName(const QString& oldName, const QString& newName) override;
    bool askToTrustFiles(const QStringList& files) override;
    std::optional<QStringList> askForOptionalFiles(const QStringList& files) override;
    bool askToUpdateWithoutIndex() override;
};
