/*
 * Shows the language selection widget as a step of a wizard, stores the selected key when the
 * wizard validates the step, and lets the refresh button fetch the translation index again.
 */
#include "LanguageWizardPage.h"

#include <QVBoxLayout>

#include "base/BuildConfig.h"
#include "settings/SettingsObject.h"
#include "translations/TranslationsModel.h"
#include "ui/widgets/LanguageSelectionWidget.h"

LanguageWizardPage::LanguageWizardPage(TranslationsModel* translations, SettingsObject* settings, QWidget* parent)
    : BaseWizardPage(parent)
    , m_translations(translations)
    , m_settings(settings)
    , m_mainWidget(new LanguageSelectionWidget(translations, settings, this))
{
    setObjectName("languagePage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainWidget);
    retranslate();
}

void LanguageWizardPage::refresh()
{
    m_translations->downloadIndex();
}

bool LanguageWizardPage::validatePage()
{
    // QWizard validates on Next or Finish, so going back or cancelling does not store the choice
    // from here. Returning true never holds the wizard on this page.
    m_settings->set("Language", m_mainWidget->getSelectedLanguageKey());
    return true;
}

void LanguageWizardPage::retranslate()
{
    setTitle(tr("Language"));
    setSubTitle(tr("Select the language to use in %1").arg(BuildConfig.displayName));
    m_mainWidget->retranslate();
}
