#pragma once

#include <memory>

#include "ui/framework/BaseWizardPage.h"

class SettingsObject;
namespace Ui {
class PasteWizardPage;
}  // namespace Ui

// Offered to users who still carry the older "PastebinURL": take the new default paste service, or keep
// the file host at their previous address.
class PasteWizardPage final : public BaseWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasteWizardPage)
public:
    // `settings` (the global settings) is not owned.
    explicit PasteWizardPage(SettingsObject* settings, QWidget* parent = nullptr);
    ~PasteWizardPage() override;

    void initializePage() override {}
    bool validatePage() override;
    void retranslate() override;

private:
    SettingsObject* m_settings;
    std::unique_ptr<Ui::PasteWizardPage> m_ui;
};
