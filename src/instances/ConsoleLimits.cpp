/*
 * Reads the two console settings from a settings object, with a warning and a default where the
 * line limit is unregistered or no number.
 */
#include "ConsoleLimits.h"

#include <QDebug>

#include "settings/SettingsObject.h"

namespace {
constexpr int consoleMaxLinesFallback = 100000;
}

int getConsoleMaxLines(SettingsObject* settings)
{
    const SettingPtr setting = settings->getSetting("ConsoleMaxLines");
    if (!setting) {
        qWarning() << "ConsoleMaxLines is not a registered setting, defaulting to" << consoleMaxLinesFallback;
        return consoleMaxLinesFallback;
    }
    bool ok = false;
    // A text such as "12x" leaves ok false; "500" gives 500, and zero or negative numbers pass
    // unchanged.
    const int lines = setting->get().toInt(&ok);
    if (ok)
        return lines;
    const int fallback = setting->defValue().toInt();
    qWarning() << "ConsoleMaxLines has nonsensical value, defaulting to" << fallback;
    return fallback;
}

bool shouldStopOnConsoleOverflow(SettingsObject* settings)
{
    return settings->get("ConsoleOverflowStop").toBool();
}
