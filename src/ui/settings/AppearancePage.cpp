/*
 * Turns the full appearance form into a settings page and saves its values on apply.
 */
#include "AppearancePage.h"

#include <QLayout>

AppearancePage::AppearancePage(SettingsObject* settings, ThemeManager* themes, QWidget* parent)
    : AppearanceWidget(settings, themes, false, parent)
{
    layout()->setContentsMargins(0, 0, 6, 0);
}

bool AppearancePage::apply()
{
    applySettings();
    return true;
}
