#pragma once

#include <QCoreApplication>

#include "instances/InstanceQuestions.h"

// The pack installers' questions as modal message boxes with selectable text.
class InstanceQuestionBoxes final : public InstanceQuestions
{
    Q_DECLARE_TR_FUNCTIONS(InstanceQuestionBoxes)

public:
    UpdateChoice askIfShouldUpdate(QWidget* parent, const QString& versionText) override;
    DeleteSavesChoice askIfShouldDeleteSaves(QWidget* parent) override;
    bool askForChangingInstanceName(QWidget* parent, const QString& oldName, const QString& newName) override;
};
