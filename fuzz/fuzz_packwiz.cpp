// Packwiz metadata files as they are found in an index folder. A record that reads is whole: its game versions
// are sorted without gaps or repeats, and writing it and reading it again gives the same record.
#include <QDir>
#include <QFile>

#include "FuzzSupport.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "util/Version.h"

namespace {
void checkVersions(const QStringList& versions)
{
    for (qsizetype i = 0; i < versions.size(); ++i) {
        FUZZ_CHECK(!versions[i].isEmpty(), versions.join(','));
        // Order is judged by Version and not by text, which would put "1.10" before "1.9".
        // Neighbours that compare equal pass here, and the next check catches a repeated string.
        if (i > 0)
            FUZZ_CHECK((Version(versions[i - 1]) <=> Version(versions[i])) <= 0, versions.join(','));
        // indexOf gives the first place of a string. In {"1.20", "1.21", "1.20"} the last entry
        // has i = 2 but is found at 0, so the repeat fails even when the two are not neighbours.
        FUZZ_CHECK(versions.indexOf(versions[i]) == i, versions.join(','));
    }
}

// Entries are compared pair by pair, so the same dependencies in another order count as different.
// Project ids are compared as text, so a number and a string with the same digits agree.
bool sameDependencies(const QList<ModPlatform::Dependency>& a, const QList<ModPlatform::Dependency>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].projectId.toString() != b[i].projectId.toString() || a[i].type != b[i].type ||
            a[i].versionId != b[i].versionId)
            return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QDir scratch(Fuzz::freshScratchFolder());
    // Only the input folder is made here; the output folder is merely named.
    scratch.mkpath("in");
    const QDir in(scratch.filePath("in"));
    const QDir out(scratch.filePath("out"));
    // The part of the name before ".pw.toml" is the slug, and the look-ups below ask for the same
    // "x".
    QFile file(in.filePath("x.pw.toml"));
    if (!file.open(QIODevice::WriteOnly) || file.write(Fuzz::bytes(data, size)) != qint64(size))
        return 0;
    // Closing flushes what QFile still buffers. Without it the look-ups could read a file that is
    // empty or cut short.
    file.close();

    static const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    const Packwiz::V1::Mod mod = Packwiz::V1::getIndexForMod(in, QString("x"), platforms);
    // A look-up by project id must agree with the one by slug. This is checked before the validity
    // test, so a record that failed to read must not be found by its id either.
    const Packwiz::V1::Mod byId = Packwiz::V1::getIndexForMod(in, mod.projectId, platforms);
    FUZZ_CHECK(byId.isValid() == mod.isValid(), mod.projectId.toString());
    if (!mod.isValid())
        return 0;
    FUZZ_CHECK(mod.slug == "x", mod.slug);
    checkVersions(mod.mcVersions);

    // A refused write ends the input without a failure; the comparisons below hold only for
    // records that were written.
    if (!Packwiz::V1::updateModIndex(out, mod, platforms))
        return 0;
    // Reading from a separate folder makes sure that the record comes from what was just written
    // and not from the input file.
    const Packwiz::V1::Mod again = Packwiz::V1::getIndexForMod(out, QString("x"), platforms);
    FUZZ_CHECK(again.isValid(), mod.name);
    FUZZ_CHECK(again.name == mod.name && again.filename == mod.filename, mod.name);
    FUZZ_CHECK(again.side == mod.side && again.loaders == mod.loaders && again.releaseType == mod.releaseType,
               mod.name);
    FUZZ_CHECK(again.mcVersions == mod.mcVersions, mod.mcVersions.join(','));
    FUZZ_CHECK(again.mode == mod.mode && again.hashFormat == mod.hashFormat && again.hash == mod.hash, mod.hash);
    FUZZ_CHECK(again.provider == mod.provider && again.projectId == mod.projectId && again.fileId == mod.fileId,
               mod.projectId.toString());
    FUZZ_CHECK(again.versionNumber == mod.versionNumber, mod.versionNumber);
    FUZZ_CHECK(sameDependencies(again.dependencies, mod.dependencies), mod.name);
    return 0;
}
