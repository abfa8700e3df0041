/*
 * Puts an AppearanceWidget on a wizard page, with an expanding spacer below it that takes up the
 * spare height.
 */
#include "ThemeWizardPage.h"

#include <QSpacerItem>
#include <QVBoxLayout>

#include "ui/settings/AppearanceWidget.h"

ThemeWizardPage::ThemeWizardPage(SettingsObject* settings, ThemeManager* themes, QWidget* parent)
    : BaseWizardPage(parent), m_widget(new AppearanceWidget(settings, themes, true, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_widget);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Comes last because it also retranslates m_widget, which must exist by then.
    retranslate();
}

void ThemeWizardPage::retranslate()
{
    setTitle(tr("Appearance"));
    setSubTitle(tr("Select theme and icons to use"));
    m_widget->retranslateUi();
}
