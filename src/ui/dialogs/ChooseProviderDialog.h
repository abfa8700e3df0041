#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QString>

#include "modplatform/PlatformRegistry.h"
#include "modplatform/ResourceProvider.h"
#include "resources/UpdateMetadataStep.h"

namespace Ui {
class ChooseProviderDialog;
}  // namespace Ui

// Asks on which of the platforms a resource without metadata is to be looked up (the first is offered), whether the
// others may be tried when that fails, and whether the answer holds for the rest; or skips this resource or all
// remaining ones. Accepted means a provider was confirmed, Rejected that the resource is skipped.
class ChooseProviderDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChooseProviderDialog)
public:
    // The first registered platform until one is confirmed.
    using Choice = ProviderQuestions::Choice;

    ChooseProviderDialog(QWidget* parent,
                         bool singleChoice,
                         bool allowSkipping,
                         const ModPlatform::PlatformRegistry& platforms);
    ~ChooseProviderDialog() override;

    void setDescription(const QString& description);
    ModPlatform::ResourceProvider getSelectedProvider() const;
    Choice choice() const { return m_choice; }
    // Only the window's close control or Escape are left.
    void disableInput();

private Q_SLOTS:
    void skipOne();
    void skipAll();
    void confirmOne();
    void confirmAll();

private:
    void addProviders(const ModPlatform::PlatformRegistry& platforms);

    Ui::ChooseProviderDialog* m_ui;
    QButtonGroup m_providers;
    Choice m_choice;
};
