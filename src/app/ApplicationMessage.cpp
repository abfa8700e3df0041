#include "ApplicationMessage.h"

#include <QJsonObject>

#include "util/Json.h"

QByteArray ApplicationMessage::serialize() const
{
    QJsonObject argsObject;
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        argsObject.insert(it.key(), it.value());
    QJsonObject root;
    root.insert("command", command);
    root.insert("args", argsObject);
    return Json::toText(root);
}

void ApplicationMessage::parse(const QByteArray& input)
{
    const QJsonObject root =
        Json::requireObject(Json::requireDocument(input, "ApplicationMessage"), "ApplicationMessage");
    command = root.value("command").toString();
    args.clear();
    const QJsonObject argsObject = root.value("args").toObject();
    for (auto it = argsObject.constBegin(); it != argsObject.constEnd(); ++it)
        args.insert(it.key(), it.value().toString());
}
