/*
 * Asks one question and stores the answer in the global settings when the page is validated, not
 * while the user clicks.
 */
#include "AutoJavaWizardPage.h"

#include <QRadioButton>

#include "settings/SettingsObject.h"
#include "ui_AutoJavaWizardPage.h"

AutoJavaWizardPage::AutoJavaWizardPage(SettingsObject* globalSettings, QWidget* parent)
    : BaseWizardPage(parent), m_settings(globalSettings), m_ui(std::make_unique<Ui::AutoJavaWizardPage>())
{
    m_ui->setupUi(this);
}

AutoJavaWizardPage::~AutoJavaWizardPage() = default;

bool AutoJavaWizardPage::validatePage()
{
    // Keeping the previous settings writes neither switch, so values stored earlier survive;
    // nothing here sets them to false.
    if (!m_ui->previousSettingsRadioButton->isChecked()) {
        m_settings->set("AutomaticJavaSwitch", true);
        m_settings->set("AutomaticJavaDownload", true);
    }
    m_settings->set("UserAskedAboutAutomaticJavaDownload", true);
    return true;
}

void AutoJavaWizardPage::retranslate()
{
    m_ui->retranslateUi(this);
}
