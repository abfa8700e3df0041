#pragma once

#include "ui/settings/BaseWizardPage.h"

class QButtonGroup;
class QLabel;
class QRadioButton;
class SettingsObject;

// Offered to users who still carry the older "PastebinURL": take the new default paste service, or keep
// the file host at their previous address.
class PasteWizardPage final : public BaseWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasteWizardPage)
public:
    // `settings` (the global settings) is not owned.
    explicit PasteWizardPage(SettingsObject* settings, QWidget* parent = nullptr);
    ~PasteWizardPage() override = default;

    void initializePage() override {}
    bool validatePage() override;
    void retranslate() override;

private:
    SettingsObject* m_settings;
    QLabel* m_label;
    QRadioButton* m_defaultSettingsRadioButton;
    QRadioButton* m_previousSettingsRadioButton;
    QButtonGroup* m_buttonGroup;
};
