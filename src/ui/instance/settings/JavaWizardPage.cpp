/*
 * Wraps a JavaWizardWidget as a wizard page and moves its answers into the global settings. The
 * wizard's calls are passed on to the form: initializePage() loads it, refresh() reloads its list,
 * and validatePage() asks for its verdict and then stores what that verdict allows.
 */
#include "JavaWizardPage.h"

#include <QHostInfo>
#include <QVBoxLayout>

#include "JavaWizardWidget.h"
#include "base/BuildConfig.h"
#include "settings/SettingsObject.h"

JavaWizardPage::JavaWizardPage(SettingsObject* globalSettings,
                               BaseVersionList* javaList,
                               Meta::Context* metadata,
                               QWidget* parent)
    : BaseWizardPage(parent)
    , m_settings(globalSettings)
    , m_widget(new JavaWizardWidget(globalSettings, javaList, metadata, this))
{
    setObjectName("javaPage");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_widget);
    retranslate();
}

void JavaWizardPage::initializePage()
{
    m_widget->initialize();
}

void JavaWizardPage::refresh()
{
    m_widget->refresh();
}

// A refusal returns after the three automatic-Java settings are stored, so path, memory and host
// name keep their old values while the page stays open.
bool JavaWizardPage::validatePage()
{
    const auto result = m_widget->validate();
    // Stored whatever the answer, so the automatic-Java question is not asked again.
    m_settings->set("AutomaticJavaSwitch", m_widget->autoDetectJava());
    m_settings->set("AutomaticJavaDownload", m_widget->autoDownloadJava());
    m_settings->set("UserAskedAboutAutomaticJavaDownload", true);
    switch (result) {
        case JavaWizardWidget::ValidationResult::Refuse:
            return false;
        case JavaWizardWidget::ValidationResult::Accept:
            m_settings->set("JavaPath", m_widget->javaPath());
            break;
        // The stored JavaPath is left untouched here, as the form has no working path to offer.
        case JavaWizardWidget::ValidationResult::AcceptWithoutJava:
            break;
    }
    m_settings->set("MinMemAlloc", m_widget->minHeapSize());
    m_settings->set("MaxMemAlloc", m_widget->maxHeapSize());
    // A hidden PermGen field means the Java picked last does not need it, so the number in it is
    // not stored.
    if (m_widget->permGenEnabled())
        m_settings->set("PermGen", m_widget->permGenSize());
    else
        m_settings->reset("PermGen");
    // The answer holds for this computer: the question comes back only on another one.
    m_settings->set("LastHostname", QHostInfo::localHostName());
    return true;
}

void JavaWizardPage::retranslate()
{
    setTitle(tr("Java"));
    setSubTitle(tr("Please select how much memory to allocate to instances and if %1 should manage Java "
                   "automatically or manually.")
                    .arg(BuildConfig.displayName));
    m_widget->retranslate();
}
