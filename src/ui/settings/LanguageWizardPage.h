#pragma once

#include "ui/framework/BaseWizardPage.h"

class LanguageSelectionWidget;
class SettingsObject;
class TranslationsModel;

// First-run choice of the language; leaving the page stores the picked one (empty when none is current,
// so the question comes back at the next start).
class LanguageWizardPage final : public BaseWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageWizardPage)
public:
    LanguageWizardPage(TranslationsModel* translations, SettingsObject* settings, QWidget* parent = nullptr);
    ~LanguageWizardPage() override = default;

    bool wantsRefreshButton() override { return true; }
    void refresh() override;
    bool validatePage() override;
    void retranslate() override;

    LanguageSelectionWidget* selectionWidget() const { return m_mainWidget; }

private:
    TranslationsModel* m_translations;
    SettingsObject* m_settings;
    LanguageSelectionWidget* m_mainWidget;
};
