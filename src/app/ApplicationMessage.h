#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// One request of a second launcher process to the running one: {"args":{...},"command":"..."}.
struct ApplicationMessage
{
    QString command;
    QHash<QString, QString> args;

    QByteArray serialize() const;
    // Throws Json::JsonException for text that is not a JSON object.
    void parse(const QByteArray& input);
};
