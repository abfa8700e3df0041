// FTB API replies: a pack object and a version manifest. Each reader either fills its record or throws its
// exception, and the logo name made from a pack's name is always a plain ".png" file name. A manifest the
// install's read accepts places every file it writes inside the game folder.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "modpacks/ftb/FTBManifestRead.h"
#include "modpacks/ftb/FTBPackManifest.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QRegularExpression plainLogo("^[a-z0-9]*\\.png$");
    QJsonObject root = QJsonDocument::fromJson(Fuzz::bytes(data, size)).object();
    FTB::Modpack pack;
    try {
        FTB::loadModpack(pack, root);
        FUZZ_CHECK(plainLogo.match(pack.logoName).hasMatch(), pack.logoName);
        FUZZ_CHECK(pack.logoName == FTB::logoNameOf(pack.name), pack.name);
    } catch (const Json::JsonException&) {
    }
    FTB::Version version;
    try {
        FTB::loadVersion(version, root);
        FUZZ_CHECK(version.files.size() == root.value("files").toArray().size(), "files");
    } catch (const Json::JsonException&) {
    }
    const QString gameFolder = "/nonexistent-fuzz-game/.minecraft";
    const FTB::ManifestRead read = FTB::readManifest(Fuzz::bytes(data, size), gameFolder);
    if (read.failure.isEmpty()) {
        FUZZ_CHECK(read.destinations.size() == read.version.files.size(), "destinations");
        for (qsizetype i = 0; i < read.destinations.size(); ++i) {
            if (!read.version.files.at(i).serveronly)
                FUZZ_CHECK(read.destinations.at(i).startsWith(gameFolder + '/'), read.destinations.at(i));
        }
    }
    return 0;
}
