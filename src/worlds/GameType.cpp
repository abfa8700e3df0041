/*
 * Turns the raw game mode number into a checked index and gives its name, translated for the
 * player or in plain English for the log.
 */
#include "GameType.h"

#include <QCoreApplication>

namespace {
constexpr const char* g_gameTypeNames[] = {
    QT_TRANSLATE_NOOP("GameType", "Survival"), QT_TRANSLATE_NOOP("GameType", "Creative"),
    QT_TRANSLATE_NOOP("GameType", "Adventure"), QT_TRANSLATE_NOOP("GameType", "Spectator")};
}  // namespace

GameType::GameType(std::optional<int> value) : rawValue(value)
{
    // The cast folds negatives into the upper check: -1 becomes 4294967295 and fails, so type
    // keeps -1, while 2 passes. The bound must match the last index of the name table.
    if (value && unsigned(*value) <= 3)
        type = *value;
}

QString GameType::toTranslatedString() const
{
    if (type >= 0)
        return QCoreApplication::translate("GameType", g_gameTypeNames[type]);
    if (rawValue)
        return QCoreApplication::translate("GameType", "Unknown (%1)").arg(*rawValue);
    return QCoreApplication::translate("GameType", "Undefined");
}

QString GameType::toLogString() const
{
    // The table holds the untranslated source text, so logs read the same in every language.
    if (type >= 0)
        return QString::fromLatin1(g_gameTypeNames[type]);
    if (rawValue)
        return QStringLiteral("Unknown (%1)").arg(*rawValue);
    return QStringLiteral("Undefined");
}
