/*
 * Settles what happens to an old "PastebinURL" when the wizard page is left: the entry is removed,
 * and its address lives on only if the user keeps the previous settings.
 */
#include "PasteWizardPage.h"

#include <QLabel>
#include <QRadioButton>

#include "settings/SettingsObject.h"
#include "sharing/PasteUpload.h"
#include "ui_PasteWizardPage.h"

PasteWizardPage::PasteWizardPage(SettingsObject* settings, QWidget* parent)
    : BaseWizardPage(parent), m_settings(settings), m_ui(std::make_unique<Ui::PasteWizardPage>())
{
    m_ui->setupUi(this);
    retranslate();
}

PasteWizardPage::~PasteWizardPage() = default;

bool PasteWizardPage::validatePage()
{
    // Read before the reset below, which would lose it. The address is stored as a custom base
    // only when it differs from the file host's default; the other choice writes no paste type.
    const QString previousUrl = m_settings->get("PastebinURL").toString();
    m_settings->reset("PastebinURL");
    if (m_ui->previousSettingsRadioButton->isChecked()) {
        m_settings->set("PastebinType", int(PasteUpload::FileHost));
        if (previousUrl != PasteUpload::PasteTypes[PasteUpload::FileHost].defaultBase)
            m_settings->set("PastebinCustomAPIBase", previousUrl);
    }
    return true;
}

void PasteWizardPage::retranslate()
{
    m_ui->retranslateUi(this);
    // The service's name is no text to translate.
    m_ui->label->setText(tr("The default paste service has changed to") + " " +
                         PasteUpload::PasteTypes[PasteUpload::LogShare].name +
                         tr(", please choose what you want to do with your settings."));
}
