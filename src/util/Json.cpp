#include "Json.h"

#include <cmath>
#include <limits>

#include "util/MainThreadCheck.h"

namespace Json {
QByteArray toText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray toText(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void writeString(QJsonObject& to, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        to.insert(key, value);
}

void writeStringList(QJsonObject& to, const QString& key, const QStringList& values)
{
    if (!values.isEmpty())
        to.insert(key, toJsonArray(values));
}

QJsonArray toJsonArray(const QStringList& list)
{
    QJsonArray array;
    for (const QString& item : list)
        array.append(item);
    return array;
}

QJsonValue toJson(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

QJsonValue toJson(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex());
}

QJsonValue toJson(const QDateTime& datetime)
{
    return datetime.toString(Qt::ISODate);
}

QJsonValue toJson(const QDir& dir)
{
    return QDir::current().relativeFilePath(dir.absolutePath());
}

QJsonValue toJson(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithBraces);
}

QJsonValue toJson(const QVariant& variant)
{
    return QJsonValue::fromVariant(variant);
}

QJsonDocument requireDocument(const QByteArray& data, const QString& what)
{
    // A big reply or file takes the window tens of milliseconds to parse.
    if (data.size() > 64 * 1024)
        MainThreadCheck::warnIfMain("JSON parse over 64 KiB");
    if (data.startsWith("qbjs"))
        throw JsonException(what + ": Invalid JSON. Binary JSON unsupported");
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonException(what + ": Error parsing JSON: " + error.errorString());
    return doc;
}

QJsonObject requireObject(const QJsonDocument& doc, const QString& what)
{
    if (!doc.isObject())
        throw JsonException(what + " is not an object");
    return doc.object();
}

QJsonArray requireArray(const QJsonDocument& doc, const QString& what)
{
    if (!doc.isArray())
        throw JsonException(what + " is not an array");
    return doc.array();
}

QJsonDocument parseUntilGarbage(const QByteArray& json, QJsonParseError* error, QString* garbage)
{
    QJsonDocument doc = QJsonDocument::fromJson(json, error);
    if (error->error != QJsonParseError::GarbageAtEnd)
        return doc;
    const qsizetype offset = error->offset;
    const QByteArray head = offset < json.size() ? json.left(offset) : json;
    doc = QJsonDocument::fromJson(head, error);
    if (garbage)
        *garbage = QString::fromUtf8(offset <= 0 ? json : json.mid(offset));
    return doc;
}

template <>
bool requireIsType<bool>(const QJsonValue& value, const QString& what)
{
    if (!value.isBool())
        throw JsonException(what + " is not a bool");
    return value.toBool();
}

template <>
double requireIsType<double>(const QJsonValue& value, const QString& what)
{
    if (!value.isDouble())
        throw JsonException(what + " is not a double");
    return value.toDouble();
}

template <>
int requireIsType<int>(const QJsonValue& value, const QString& what)
{
    const double number = requireIsType<double>(value, what);
    // A number outside int's range cannot be converted at all, so it is no integer either.
    const bool inRange = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    if (!inRange || std::fmod(number, 1) != 0)
        throw JsonException(what + " is not an integer");
    return static_cast<int>(number);
}

std::optional<qint64> toWholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // -2^63 and 2^63 are exact doubles; everything in between, fraction dropped, fits.
    constexpr double limit = 9223372036854775808.0;
    if (!(number >= -limit && number < limit))
        return std::nullopt;
    return static_cast<qint64>(number);
}

template <>
QString requireIsType<QString>(const QJsonValue& value, const QString& what)
{
    if (!value.isString())
        throw JsonException(what + " is not a string");
    return value.toString();
}

template <>
QJsonArray requireIsType<QJsonArray>(const QJsonValue& value, const QString& what)
{
    if (!value.isArray())
        throw JsonException(what + " is not an array");
    return value.toArray();
}

template <>
QJsonObject requireIsType<QJsonObject>(const QJsonValue& value, const QString& what)
{
    if (!value.isObject())
        throw JsonException(what + " is not an object");
    return value.toObject();
}

template <>
QJsonValue requireIsType<QJsonValue>(const QJsonValue& value, const QString& what)
{
    if (value.isNull() || value.isUndefined())
        throw JsonException(what + " is null or undefined");
    return value;
}

template <>
QVariant requireIsType<QVariant>(const QJsonValue& value, const QString& what)
{
    return requireIsType<QJsonValue>(value, what).toVariant();
}

template <>
QDateTime requireIsType<QDateTime>(const QJsonValue& value, const QString& what)
{
    const QDateTime datetime = QDateTime::fromString(requireIsType<QString>(value, what), Qt::ISODate);
    if (!datetime.isValid())
        throw JsonException(what + " is not a ISO formatted date/time value");
    return datetime;
}

template <>
QUrl requireIsType<QUrl>(const QJsonValue& value, const QString& what)
{
    const QString string = requireIsType<QString>(value, what);
    if (string.isEmpty())
        return QUrl();
    const QUrl url(string, QUrl::StrictMode);
    if (!url.isValid())
        throw JsonException(what + " is not a correctly formatted URL");
    return url;
}

template <>
QDir requireIsType<QDir>(const QJsonValue& value, const QString& what)
{
    return QDir::current().absoluteFilePath(requireIsType<QString>(value, what));
}

template <>
QUuid requireIsType<QUuid>(const QJsonValue& value, const QString& what)
{
    const QString string = requireIsType<QString>(value, what);
    const QUuid uuid(string);
    if (uuid.toString(QUuid::WithBraces) != string)
        throw JsonException(what + " is not a valid UUID");
    return uuid;
}

template <>
QByteArray requireIsType<QByteArray>(const QJsonValue& value, const QString& what)
{
    const QString string = requireIsType<QString>(value, what);
    for (const QChar c : string) {
        if (c.unicode() > 0xFF)
            throw JsonException(what + " is not encodable as Latin1");
    }
    return QByteArray::fromHex(string.toLatin1());
}

QString keyWhat(const QString& what, const QString& key)
{
    return QString(what).replace("__placeholder__", '\'' + key + '\'');
}

template <>
QList<QString> requireIsArrayOf<QString>(const QJsonDocument& doc)
{
    const QJsonArray array = requireArray(doc, "Document");
    QList<QString> result;
    result.reserve(array.size());
    for (const QJsonValue& item : array)
        result.append(requireIsType<QString>(item, "Document"));
    return result;
}

template <>
QList<QJsonObject> requireIsArrayOf<QJsonObject>(const QJsonObject& parent, const QString& key, const QString& what)
{
    const auto found = parent.constFind(key);
    if (found == parent.constEnd()) {
        const QString localWhat = keyWhat(what, key);
        throw JsonException(localWhat + "s parent does not contain " + localWhat);
    }
    const QJsonArray array = found->toArray();
    QList<QJsonObject> result;
    result.reserve(array.size());
    for (const QJsonValue& item : array)
        result.append(requireIsType<QJsonObject>(item, "Document"));
    return result;
}

QStringList toStringList(const QString& jsonString)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(jsonString.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QStringList result;
    for (const QJsonValue& item : doc.array()) {
        if (!item.isString())
            return {};
        result.append(item.toString());
    }
    return result;
}

QString fromStringList(const QStringList& list)
{
    return QString::fromUtf8(toText(toJsonArray(list)));
}

QVariantMap toMap(const QString& jsonString)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(jsonString.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object().toVariantMap();
}

QString fromMap(const QVariantMap& map)
{
    return QString::fromUtf8(toText(QJsonObject::fromVariantMap(map)));
}
}  // namespace Json
