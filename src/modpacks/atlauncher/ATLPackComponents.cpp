/*
 * Works out what a pack adds to an instance beyond its game and loader. It collects the libraries
 * already present, picks a loader version from a loaded list, and builds up to two generated
 * components, one for libraries and one for main class and tweak classes. Both builders fill a
 * VersionFile and hand it to one helper that lists it in the profile. They also return true when
 * there was nothing to add, so true doesn't mean that a component exists.
 */
#include "ATLPackComponents.h"

#include <QDebug>
#include <QDir>
#include <QUuid>

#include "meta/Version.h"
#include "meta/VersionList.h"
#include "modpacks/atlauncher/ATLInstallRules.h"
#include "util/Version.h"
#include "versionfiles/MojangDownloadInfo.h"
#include "versionfiles/OneSixVersionFormat.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace ATLauncher {

namespace {
// Drops null entries and versions whose data isn't loaded, so callers can dereference data()
// without a test of their own.
QList<std::shared_ptr<Meta::Version>> atlLoadedExtras(const ExtraComponents& extras)
{
    QList<std::shared_ptr<Meta::Version>> loaded;
    for (const auto& version : extras) {
        if (version && version->data())
            loaded << version;
    }
    return loaded;
}

// Lists the component under a new uid; its patch goes to disk before the list's next save.
bool atlAppendGenerated(PackProfile& profile, const VersionFile::Ptr& file)
{
    // A fresh UUID keeps generated components apart. It also means that a second call with the
    // same content adds a second component instead of replacing the first.
    const QString uid = "org.orvidex.atlauncher." + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return profile.addLocalComponent(uid, file);
}
}  // namespace

QList<GradleSpecifier> providedLibraries(const ExtraComponents& extras, const std::shared_ptr<Meta::Version>& game)
{
    QList<std::shared_ptr<Meta::Version>> versions = atlLoadedExtras(extras);
    // The game goes last on purpose of order: isProvided lets the last match decide, so the game's
    // version of a library outweighs that of an extra component.
    if (game && game->data())
        versions << game;
    QList<GradleSpecifier> provided;
    for (const auto& version : versions) {
        for (const Library::Ptr& library : version->data()->libraries)
            provided << library->name();
    }
    return provided;
}

bool isProvided(const GradleSpecifier& library, const QList<GradleSpecifier>& provided)
{
    bool exempt = false;
    for (const GradleSpecifier& entry : provided) {
        if (library.matchName(entry))
            exempt = ::Version(library.version()) >= ::Version(entry.version());
    }
    return exempt;
}

QString pickLoaderVersion(const Meta::VersionList& list, const VersionLoader& loader, const QString& minecraft)
{
    const bool anyGame = loader.type == "fabric";
    // The first fitting entry is returned, so the list's own order decides which version counts as
    // latest.
    for (const std::shared_ptr<Meta::Version>& version : list.versions()) {
        if (!anyGame) {
            const Meta::RequireSet& requirements = version->requirements();
            const auto game = requirements.find(Meta::Require{"net.minecraft", {}, {}});
            // A version that states no game requirement is skipped like one for another game: for
            // "1.7.10", an entry requiring "1.12.2" is passed over.
            if (game == requirements.end() || game->equals != minecraft)
                continue;
        }
        if (loader.recommended && !version->isRecommended())
            continue;
        return version->descriptor();
    }
    return {};
}

bool addLibrariesComponent(PackProfile& profile,
                           const QString& name,
                           const QList<PlannedLibrary>& libraries,
                           const QList<LibraryDigest>& digests)
{
    if (libraries.isEmpty())
        return true;
    auto file = std::make_shared<VersionFile>();
    file->name = name;
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        const PlannedLibrary& planned = libraries.at(i);
        auto library = std::make_shared<Library>();
        library->setName(planned.name);
        // The launch fetches the file again by this entry, so it carries the digest of the bytes whose MD5
        // the pack vouched for.
        auto artifact = std::make_shared<MojangDownloadInfo>();
        artifact->url = planned.url;
        artifact->path = planned.name.toPath();
        // Digests pair with libraries by index and may be fewer. With three libraries and two
        // digests, the third entry carries only its address and path.
        if (i < digests.size()) {
            artifact->sha1 = digests.at(i).sha1;
            artifact->size = int(digests.at(i).size);
        }
        auto downloads = std::make_shared<MojangLibraryDownloadInfo>();
        downloads->artifact = artifact;
        library->setMojangDownloads(downloads);
        file->libraries << library;
    }
    return atlAppendGenerated(profile, file);
}

bool addPackComponent(PackProfile& profile,
                      const QString& name,
                      const PackVersion& version,
                      const ExtraComponents& extras)
{
    QString mainClass = version.mainClass.mainClass;
    QString arguments = version.extraArguments.arguments;
    if (mainClass.isEmpty() && arguments.isEmpty())
        return true;
    // Either value may depend on a mod, matched by exact name against all mods of the manifest. If
    // the main class depends on a name that isn't there, only the main class is dropped and the
    // arguments stay.
    if (!version.mainClass.depends.isEmpty() || !version.extraArguments.depends.isEmpty()) {
        QStringList modNames;
        for (const VersionMod& mod : version.mods)
            modNames << mod.name;
        if (!version.mainClass.depends.isEmpty() && !modNames.contains(version.mainClass.depends))
            mainClass.clear();
        if (!version.extraArguments.depends.isEmpty() && !modNames.contains(version.extraArguments.depends))
            arguments.clear();
    }
    // Tested again because the dependencies may have cleared both values.
    if (mainClass.isEmpty() && arguments.isEmpty())
        return true;

    QStringList knownMainClasses;
    QStringList knownTweakers;
    for (const auto& extra : atlLoadedExtras(extras)) {
        if (!extra->data()->mainClass.isEmpty())
            knownMainClasses << extra->data()->mainClass;
        knownTweakers << extra->data()->tweakers;
    }
    auto file = std::make_shared<VersionFile>();
    file->name = name;
    // A main class that an extra component already sets is left out, so the generated component
    // states only what is new.
    if (!mainClass.isEmpty() && !knownMainClasses.contains(mainClass))
        file->mainClass = mainClass;
    file->tweakers = tweakClassesFrom(arguments, knownTweakers);
    // Everything may have turned out to be known already; an empty component is then not listed,
    // and that counts as success.
    if (file->mainClass.isEmpty() && file->tweakers.isEmpty())
        return true;
    return atlAppendGenerated(profile, file);
}

}  // namespace ATLauncher
