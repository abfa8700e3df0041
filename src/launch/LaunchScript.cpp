/*
 * Builds the script line by line and latches the first failure. The error text doubles as the
 * state: while it is empty the script is valid, and once it is set addLine() and fail() change
 * nothing more. Callers can therefore add all their lines and check once at the end.
 */
#include "LaunchScript.h"

#include <QCoreApplication>
#include <QHash>

#include "util/StringUtils.h"

namespace {
// What the player knows each line's value as.
QString describeValueOf(const QString& key)
{
    // Holds the untranslated texts; the translation is looked up at each call, so it follows the
    // language in use then.
    static const QHash<QString, const char*> descriptions{
        {"mainClass", QT_TRANSLATE_NOOP("LaunchScript", "main class")},
        {"appletClass", QT_TRANSLATE_NOOP("LaunchScript", "applet class")},
        {"serverAddress", QT_TRANSLATE_NOOP("LaunchScript", "server address")},
        {"worldName", QT_TRANSLATE_NOOP("LaunchScript", "world name")},
        {"param", QT_TRANSLATE_NOOP("LaunchScript", "game argument")},
        {"windowTitle", QT_TRANSLATE_NOOP("LaunchScript", "instance name")},
        {"instanceName", QT_TRANSLATE_NOOP("LaunchScript", "instance name")},
        {"instanceIconKey", QT_TRANSLATE_NOOP("LaunchScript", "instance name")},
        {"userName", QT_TRANSLATE_NOOP("LaunchScript", "player name")},
        {"sessionId", QT_TRANSLATE_NOOP("LaunchScript", "session")},
        {"traits", QT_TRANSLATE_NOOP("LaunchScript", "version trait")},
    };
    const auto found = descriptions.constFind(key);
    // A key without a description is named as it is.
    return found == descriptions.cend() ? key : QCoreApplication::translate("LaunchScript", found.value());
}
}  // namespace

void LaunchScript::addLine(const QString& key, const QString& value)
{
    if (!isValid())
        return;
    // The key is checked as well, since a line break there would split the line just the same.
    if (StringUtils::holdsControlCharacter(key) || StringUtils::holdsControlCharacter(value)) {
        fail(QCoreApplication::translate("LaunchScript",
                                         "The %1 holds a control character, such as a line break, so it cannot be "
                                         "handed to the game. Change it and launch again.")
                 .arg(describeValueOf(key)));
        return;
    }
    m_text += key + ' ' + value + '\n';
}

void LaunchScript::fail(const QString& reason)
{
    // The first reason stays, as later ones may only follow from it. It must not be empty, or the
    // script would still count as valid.
    if (isValid())
        m_error = reason;
}
