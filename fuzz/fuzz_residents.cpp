// The community site's residents reply. An accepted list holds only valid, distinct, lower-cased player
// names, and writing it back as a reply reads to the same list.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "community/site/ResidentsReply.h"

namespace {
QByteArray residentsAsReply(const Quillmere::ResidentMap& residents)
{
    QJsonArray list;
    for (auto it = residents.begin(); it != residents.end(); ++it)
        list.append(QJsonObject{{"name", it.key()}, {"online", it.value()}});
    return QJsonDocument(QJsonObject{{"version", 1}, {"residents", list}}).toJson(QJsonDocument::Compact);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto residents = Quillmere::parseResidents(Fuzz::bytes(data, size));
    if (!residents)
        return 0;
    static const QRegularExpression lowerName("^[a-z0-9_]{3,16}$");
    for (auto it = residents->begin(); it != residents->end(); ++it)
        FUZZ_CHECK(lowerName.match(it.key()).hasMatch(), it.key());
    const auto again = Quillmere::parseResidents(residentsAsReply(*residents));
    FUZZ_CHECK(again && *again == *residents, QString::fromUtf8(residentsAsReply(*residents)));
    return 0;
}
