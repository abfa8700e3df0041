// JSON reading: every typed reader over every value of a parsed document either returns or throws the JSON
// exception; a document that parses writes out and reads back the same.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "util/Json.h"

namespace {
// The value read is dropped, since only the way out matters: any exception other than
// JsonException escapes and ends the run as a crash.
template <typename T>
void readAs(const QJsonValue& value)
{
    try {
        Json::requireIsType<T>(value);
    } catch (const Json::JsonException&) {
    }
}

void readEveryWay(const QJsonValue& value, int depth)
{
    readAs<bool>(value);
    readAs<double>(value);
    readAs<int>(value);
    readAs<QString>(value);
    readAs<QJsonArray>(value);
    readAs<QJsonObject>(value);
    readAs<QVariant>(value);
    readAs<QJsonValue>(value);
    readAs<QDateTime>(value);
    readAs<QUrl>(value);
    readAs<QDir>(value);
    readAs<QUuid>(value);
    readAs<QByteArray>(value);
    // Bounds the recursion. The root has depth 0, so values at depth 9 are still read in every
    // type, but their children are not.
    if (depth > 8)
        return;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            readEveryWay(element, depth + 1);
    } else if (value.isObject()) {
        // Held in a variable because begin and end must come from the same object; two toObject
        // calls would give iterators of two temporaries.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            readEveryWay(it.value(), depth + 1);
            try {
                Json::requireIsType<int>(object, it.key());
            } catch (const Json::JsonException&) {
            }
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    QJsonParseError error;
    QString garbage;
    // Runs before the strict parse so that input refused there is still tried here. With no try
    // around it, a throw ends the run.
    Json::parseUntilGarbage(input, &error, &garbage);

    QJsonDocument document;
    try {
        document = Json::requireDocument(input);
    } catch (const Json::JsonException&) {
        return 0;
    }
    const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    readEveryWay(root, 0);
    try {
        Json::requireIsArrayOf<QString>(document);
    } catch (const Json::JsonException&) {
    }

    const QByteArray written = document.isArray() ? Json::toText(document.array()) : Json::toText(document.object());
    // Outside any try on purpose of the check: text written from an accepted document must parse,
    // so a refusal here counts as a failure.
    const QJsonDocument again = Json::requireDocument(written);
    // Compares parsed documents, not text, so different spacing in the input does not matter.
    FUZZ_CHECK(again == document, QString::fromUtf8(written));
    return 0;
}
