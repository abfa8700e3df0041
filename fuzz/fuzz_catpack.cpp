// Cat pack manifests come with downloaded packs: every picture they name must stay inside the pack folder,
// and choosing the picture of any day must work.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FuzzSupport.h"
#include "ui/themes/JsonCatPack.h"
#include "util/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QString pack = Fuzz::freshScratchFolder() + "/pack";
    QDir().mkpath(pack);
    QFile manifest(pack + "/catpack.json");
    if (!manifest.open(QIODevice::WriteOnly))
        return 0;
    manifest.write(Fuzz::bytes(data + 2, size - 2));
    manifest.close();
    try {
        const JsonCatPack catPack{QFileInfo(manifest.fileName())};
        auto inside = [&](const QString& path) { return path.startsWith(pack + '/') || path == pack; };
        FUZZ_CHECK(inside(catPack.defaultPath()), catPack.defaultPath());
        for (const auto& variant : catPack.variants())
            FUZZ_CHECK(inside(variant.path), variant.path);
        const QDate day = QDate(2024, 1, 1).addDays(data[0] * 2 + (data[1] & 1));
        FUZZ_CHECK(inside(catPack.path(day)), catPack.path(day));
    } catch (const Exception&) {
    }
    return 0;
}
