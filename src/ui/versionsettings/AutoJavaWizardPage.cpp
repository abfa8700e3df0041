/*
 * Builds a wizard page with one question and two radio buttons, and stores the answer when the
 * wizard leaves the page. The constructor makes the widgets without text and lets retranslate()
 * fill them, so a change of language can use the same path. Nothing is written to the settings
 * before validatePage() runs.
 */
#include "AutoJavaWizardPage.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/SettingsObject.h"

AutoJavaWizardPage::AutoJavaWizardPage(SettingsObject* globalSettings, QWidget* parent)
    : BaseWizardPage(parent), m_settings(globalSettings)
{
    setObjectName("AutoJavaWizardPage");
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName("label");
    m_heading->setTextFormat(Qt::RichText);
    m_heading->setWordWrap(true);
    m_question = new QLabel(this);
    m_question->setObjectName("label_2");
    m_question->setWordWrap(true);
    auto* line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_enable = new QRadioButton(this);
    m_enable->setObjectName("defaultSettingsRadioButton");
    // Enable is preset, so a user who just clicks on gets both automatic settings turned on by
    // validatePage().
    m_enable->setChecked(true);
    m_disable = new QRadioButton(this);
    m_disable->setObjectName("previousSettingsRadioButton");
    auto* group = new QButtonGroup(this);
    group->setObjectName("buttonGroup");
    group->addButton(m_enable);
    group->addButton(m_disable);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_heading), static_cast<QWidget*>(m_question), static_cast<QWidget*>(line),
          static_cast<QWidget*>(m_enable), static_cast<QWidget*>(m_disable)})
        layout->addWidget(widget);
    layout->addSpacerItem(new QSpacerItem(20, 156, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Has to come after all the widgets exist, since it sets the text on each of them without a
    // null check.
    retranslate();
}

bool AutoJavaWizardPage::validatePage()
{
    if (!m_disable->isChecked()) {
        m_settings->set("AutomaticJavaSwitch", true);
        m_settings->set("AutomaticJavaDownload", true);
    }
    // Written for either answer, as a record that the question was put. The page then returns true
    // and so does not hold the wizard back.
    m_settings->set("UserAskedAboutAutomaticJavaDownload", true);
    return true;
}

void AutoJavaWizardPage::retranslate()
{
    setWindowTitle(tr("Form"));
    m_heading->setText(
        tr("<html><head/><body><p><span style=\" font-size:14pt; font-weight:600;\">New Feature "
           "Alert!</span></p></body></html>"));
    m_question->setText(
        tr("We've added a feature to automatically download the correct Java version for each "
           "version of Minecraft (this can be changed in the Java Settings). Would you like to "
           "enable or disable this feature?"));
    m_enable->setText(tr("Enable Auto-Download"));
    m_disable->setText(tr("Disable Auto-Download"));
}
