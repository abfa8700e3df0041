#include "PasteWizardPage.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/SettingsObject.h"
#include "sharing/PasteUpload.h"

PasteWizardPage::PasteWizardPage(SettingsObject* settings, QWidget* parent)
    : BaseWizardPage(parent)
    , m_settings(settings)
    , m_label(new QLabel(this))
    , m_defaultSettingsRadioButton(new QRadioButton(this))
    , m_previousSettingsRadioButton(new QRadioButton(this))
    , m_buttonGroup(new QButtonGroup(this))
{
    setObjectName("PasteWizardPage");
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    m_label->setObjectName("label");
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    auto* line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    m_defaultSettingsRadioButton->setObjectName("defaultSettingsRadioButton");
    m_defaultSettingsRadioButton->setChecked(true);
    layout->addWidget(m_defaultSettingsRadioButton);
    m_previousSettingsRadioButton->setObjectName("previousSettingsRadioButton");
    layout->addWidget(m_previousSettingsRadioButton);
    layout->addStretch();
    m_buttonGroup->setObjectName("buttonGroup");
    m_buttonGroup->setExclusive(true);
    m_buttonGroup->addButton(m_defaultSettingsRadioButton);
    m_buttonGroup->addButton(m_previousSettingsRadioButton);
    retranslate();
}

bool PasteWizardPage::validatePage()
{
    const QString previousUrl = m_settings->get("PastebinURL").toString();
    m_settings->reset("PastebinURL");
    if (m_previousSettingsRadioButton->isChecked()) {
        m_settings->set("PastebinType", int(PasteUpload::FileHost));
        if (previousUrl != PasteUpload::PasteTypes[PasteUpload::FileHost].defaultBase)
            m_settings->set("PastebinCustomAPIBase", previousUrl);
    }
    return true;
}

void PasteWizardPage::retranslate()
{
    setWindowTitle(tr("Form"));
    m_label->setText(tr("The default paste service has changed to") + " " +
                     PasteUpload::PasteTypes[PasteUpload::LogShare].name +
                     tr(", please choose what you want to do with your settings."));
    m_defaultSettingsRadioButton->setText(tr("Use new default service"));
    m_previousSettingsRadioButton->setText(tr("Keep previous settings"));
}
