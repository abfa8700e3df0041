// Technic search answers, both forms. Every pack read has a name and a slug, is never "vanilla", and its logo
// name is "null" exactly when its logo address is.
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "modpacks/technic/TechnicListModel.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonObject root = QJsonDocument::fromJson(Fuzz::bytes(data, size)).object();
    for (const bool single : {false, true}) {
        try {
            for (const Technic::Modpack& pack : Technic::readSearchAnswer(root, single)) {
                FUZZ_CHECK(pack.slug != "vanilla" && !pack.unfilled, pack.slug);
                FUZZ_CHECK((pack.logoName == "null") == (pack.logoUrl == "null"), pack.logoName);
            }
        } catch (const Json::JsonException&) {
        }
    }
    return 0;
}
