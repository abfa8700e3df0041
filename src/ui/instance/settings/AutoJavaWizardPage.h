#pragma once

#include <memory>

#include "ui/framework/BaseWizardPage.h"

class SettingsObject;
namespace Ui {
class AutoJavaWizardPage;
}  // namespace Ui

// The setup wizard's question whether the launcher chooses and downloads Java by itself.
class AutoJavaWizardPage final : public BaseWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoJavaWizardPage)
public:
    explicit AutoJavaWizardPage(SettingsObject* globalSettings, QWidget* parent = nullptr);
    ~AutoJavaWizardPage() override;

    void initializePage() override {}
    bool validatePage() override;
    void retranslate() override;

private:
    SettingsObject* m_settings;
    std::unique_ptr<Ui::AutoJavaWizardPage> m_ui;
};
