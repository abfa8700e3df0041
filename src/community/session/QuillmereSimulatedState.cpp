/*
 * Turns the simulated home state into JSON and back, with fromStored() checking what it reads so
 * that a damaged or older text falls back to defaults.
 */
#include "QuillmereSimulatedState.h"

#include <QJsonDocument>

namespace {
constexpr int simulatedAccessLast = 5;
}  // namespace

QJsonObject QuillmereSimulatedState::storedObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QuillmereSimulatedState QuillmereSimulatedState::fromStored(const QJsonObject& stored)
{
    QuillmereSimulatedState state;
    // A missing version reads as 0, so an empty object gives the default state as well.
    if (stored.value("version").toInt(0) != storedVersion)
        return state;
    state.discord = stored.value("discord").toBool(false);
    state.microsoft = stored.value("microsoft").toBool(false);
    state.installed = stored.value("installed").toBool(false);
    state.historical = stored.value("historical").toBool(false);
    const int access = stored.value("access").toInt(0);
    // Access 3 with just one account, or access 6 with both, leaves 0; the other flags are kept.
    if (state.discord && state.microsoft && access >= 0 && access <= simulatedAccessLast)
        state.access = access;
    return state;
}

QJsonObject QuillmereSimulatedState::toStored() const
{
    return {{"version", storedVersion}, {"discord", discord},     {"microsoft", microsoft},
            {"access", access},         {"installed", installed}, {"historical", historical}};
}
