/*
 * Builds a font from two settings, with a default for the size.
 */
#include "ConsoleFont.h"

#include "settings/SettingsObject.h"

QFont consoleFont(const SettingsObject* settings)
{
    const QString family = settings ? settings->get("ConsoleFont").toString() : QString();
    bool ok = false;
    int size = settings ? settings->get("ConsoleFontSize").toInt(&ok) : 0;
    // `ok` also stays false when `settings` is null, so that case gets 11 points too.
    if (!ok)
        size = 11;
    return QFont(family, size);
}
