#pragma once

#include "ui/settings/BaseWizardPage.h"

class QLabel;
class QRadioButton;
class SettingsObject;

// The setup wizard's question whether the launcher chooses and downloads Java by itself.
class AutoJavaWizardPage final : public BaseWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoJavaWizardPage)
public:
    explicit AutoJavaWizardPage(SettingsObject* globalSettings, QWidget* parent = nullptr);
    ~AutoJavaWizardPage() override = default;

    void initializePage() override {}
    bool validatePage() override;
    void retranslate() override;

private:
    SettingsObject* m_settings;
    QLabel* m_heading;
    QLabel* m_question;
    QRadioButton* m_enable;
    QRadioButton* m_disable;
};
