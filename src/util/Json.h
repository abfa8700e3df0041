#pragma once

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <optional>

#include "util/Exception.h"

// JSON helpers whose readers throw Json::JsonException with a message naming what was read.
namespace Json {
class JsonException : public ::Exception
{
public:
    using Exception::Exception;
};

QByteArray toText(const QJsonObject& object);
QByteArray toText(const QJsonArray& array);

void writeString(QJsonObject& to, const QString& key, const QString& value);
void writeStringList(QJsonObject& to, const QString& key, const QStringList& values);
QJsonArray toJsonArray(const QStringList& list);

QJsonValue toJson(const QUrl& url);
QJsonValue toJson(const QByteArray& data);
QJsonValue toJson(const QDateTime& datetime);
QJsonValue toJson(const QDir& dir);
QJsonValue toJson(const QUuid& uuid);
QJsonValue toJson(const QVariant& variant);

QJsonDocument requireDocument(const QByteArray& data, const QString& what = QStringLiteral("Document"));
QJsonObject requireObject(const QJsonDocument& doc, const QString& what = QStringLiteral("Document"));
QJsonArray requireArray(const QJsonDocument& doc, const QString& what = QStringLiteral("Document"));

// Parses JSON that may be followed by other data; `garbage` receives what follows the JSON text.
QJsonDocument parseUntilGarbage(const QByteArray& json, QJsonParseError* error, QString* garbage = nullptr);

template <typename T>
T requireIsType(const QJsonValue& value, const QString& what = QStringLiteral("Value"));

template <>
bool requireIsType<bool>(const QJsonValue& value, const QString& what);
template <>
double requireIsType<double>(const QJsonValue& value, const QString& what);
template <>
int requireIsType<int>(const QJsonValue& value, const QString& what);
template <>
QString requireIsType<QString>(const QJsonValue& value, const QString& what);
template <>
QJsonArray requireIsType<QJsonArray>(const QJsonValue& value, const QString& what);
template <>
QJsonObject requireIsType<QJsonObject>(const QJsonValue& value, const QString& what);
template <>
QVariant requireIsType<QVariant>(const QJsonValue& value, const QString& what);
template <>
QJsonValue requireIsType<QJsonValue>(const QJsonValue& value, const QString& what);
template <>
QDateTime requireIsType<QDateTime>(const QJsonValue& value, const QString& what);
template <>
QUrl requireIsType<QUrl>(const QJsonValue& value, const QString& what);
template <>
QDir requireIsType<QDir>(const QJsonValue& value, const QString& what);
template <>
QUuid requireIsType<QUuid>(const QJsonValue& value, const QString& what);
template <>
QByteArray requireIsType<QByteArray>(const QJsonValue& value, const QString& what);

// A JSON number with its fraction dropped; nothing for another type or a number outside the range of qint64,
// whose conversion would be undefined.
std::optional<qint64> toWholeNumber(const QJsonValue& value);

// The key in single quotes stands for every "__placeholder__" of `what`.
QString keyWhat(const QString& what, const QString& key);

template <typename T>
T requireIsType(const QJsonObject& parent, const QString& key, const QString& what = QStringLiteral("__placeholder__"))
{
    const auto found = parent.constFind(key);
    if (found == parent.constEnd()) {
        const QString localWhat = keyWhat(what, key);
        throw JsonException(localWhat + "s parent does not contain " + localWhat);
    }
    // Most reads succeed, so the message naming the key is only composed for a failure.
    const QJsonValue value = *found;
    try {
        return requireIsType<T>(value, what);
    } catch (const JsonException&) {
        return requireIsType<T>(value, keyWhat(what, key));
    }
}

template <typename T>
QList<T> requireIsArrayOf(const QJsonDocument& doc);
template <>
QList<QString> requireIsArrayOf<QString>(const QJsonDocument& doc);

template <typename T>
QList<T> requireIsArrayOf(const QJsonObject& parent,
                          const QString& key,
                          const QString& what = QStringLiteral("__placeholder__"));
template <>
QList<QJsonObject> requireIsArrayOf<QJsonObject>(const QJsonObject& parent, const QString& key, const QString& what);

QStringList toStringList(const QString& jsonString);
QString fromStringList(const QStringList& list);
QVariantMap toMap(const QString& jsonString);
QString fromMap(const QVariantMap& map);
}  // namespace Json
