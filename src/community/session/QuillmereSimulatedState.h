#pragma once

#include <QJsonObject>
#include <QString>

// The simulated accounts, access and pack of the home's local mode, and their stored form (a compact JSON
// text kept in the settings).
struct QuillmereSimulatedState
{
    static constexpr int storedVersion = 1;

    bool discord = false;
    bool microsoft = false;
    // A value of the onboarding's access levels, 0 to 5.
    int access = 0;
    bool installed = false;
    bool historical = false;

    // The stored text as an object; a text that is no JSON object gives an empty one.
    static QJsonObject storedObject(const QString& text);
    // Anything but the current version starts from the beginning; an access stands only on both simulated
    // accounts and only within range.
    static QuillmereSimulatedState fromStored(const QJsonObject& stored);
    QJsonObject toStored() const;

    bool operator==(const QuillmereSimulatedState&) const = default;
};
