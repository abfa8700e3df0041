/*
 * Turns the entries of a pack version into decisions for its install: whether an entry may be
 * used, which folder and cache name its file gets, which coordinate a library goes by, and which
 * existing paths are to be removed. Nothing here downloads, writes or deletes; the caller acts on
 * the answers. A mod entry has to pass modEntryProblem first, since modCacheName and
 * folderForModType build names from its file, digest and game version without a check of their
 * own.
 */
#include "ATLInstallRules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"

namespace ATLauncher {

namespace {
QString atlRuleText(const char* text)
{
    return QCoreApplication::translate("ATLauncher::PackInstallTask", text);
}

// A cut at the last `separator`; without one the whole text stands on both sides.
std::pair<QString, QString> atlCutAtLast(const QString& text, QChar separator)
{
    const qsizetype at = text.lastIndexOf(separator);
    if (at < 0)
        return {text, text};
    // The separator itself is dropped: "a/b/c" cut at '/' gives "a/b" and "c".
    return {text.left(at), text.mid(at + 1)};
}

bool atlUsesGameVersionFolder(const VersionMod& mod)
{
    if (mod.type == ModType::Dependency)
        return true;
    // The raw texts are tested too, so a target counts only where the entry names one.
    return (!mod.extractToRaw.isEmpty() && mod.extractTo == ModType::Dependency) ||
           (!mod.decompTypeRaw.isEmpty() && mod.decompType == ModType::Dependency);
}

// The paths to keep, as atlRulePath joins them. They are compared as text, so a tested path must
// start from the same cleaned game folder.
struct AtlRules
{
    QStringList keepFiles;
    QStringList keepFolders;

    bool isProtected(const QString& path) const
    {
        if (keepFiles.contains(path))
            return true;
        return std::any_of(keepFolders.cbegin(), keepFolders.cend(),
                           [&path](const QString& folder) { return path.startsWith(folder); });
    }
    // The added '/' ends the folder's name: with "game/mods-old/a.cfg" kept, "game/mods-old" holds
    // a kept path and "game/mods" does not.
    bool holdsKeptPath(const QString& folder) const
    {
        const QString prefix = folder + '/';
        const auto below = [&prefix](const QString& kept) { return kept.startsWith(prefix); };
        return std::any_of(keepFiles.cbegin(), keepFiles.cend(), below) ||
               std::any_of(keepFolders.cbegin(), keepFolders.cend(), below);
    }
};

// Base "config" with target "a%s%b.cfg" gives "config/a/b.cfg" below the game folder; an unknown
// base is logged and taken as "root". The target may still lead elsewhere, so pathsToDelete checks
// a path before listing it.
QString atlRulePath(const QString& gameFolder, const QString& base, const QString& target)
{
    QString folder = gameFolder;
    if (base == "config")
        folder = FS::PathCombine(gameFolder, "config");
    else if (base != "root")
        qWarning() << "Unrecognised base path" << base;
    return FS::PathCombine(folder, QString(target).replace("%s%", "/"));
}

// Lists what may go from `folder`, never the folder itself. With "mods/x/a.cfg" kept, "mods/x" is
// entered and only its other entries are listed, while "mods/y" with nothing kept goes in as one
// path. A link is listed as itself and not entered, so what it points to stays out.
void atlCollectBelow(const QString& folder, const AtlRules& rules, QSet<QString>& paths)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = folder + '/' + entry.fileName();
        if (rules.isProtected(path))
            continue;
        // A folder that holds a kept file is entered, so the kept file survives the folder's deletion.
        if (entry.isDir() && !entry.isSymLink() && rules.holdsKeptPath(path))
            atlCollectBelow(path, rules, paths);
        else
            paths.insert(path);
    }
}
}  // namespace

// The digest keeps equally named files of different content apart: "mod-1.2.jar" with MD5 "ab"
// becomes "mod-1.2-ab.jar".
QString modCacheName(const VersionMod& mod)
{
    const QFileInfo file(mod.file);
    return file.completeBaseName() + "-" + mod.md5 + "." + file.suffix();
}

std::optional<QString> folderForModType(ModType type, const QString& minecraft)
{
    switch (type) {
        case ModType::Forge:
        case ModType::Jar:
            return QString("jarmods");
        case ModType::Mods:
            return QString("mods");
        case ModType::Flan:
            return QString("Flan");
        case ModType::Dependency:
            return FS::PathCombine("mods", minecraft);
        case ModType::Ic2Lib:
            return QString("mods/ic2");
        case ModType::DenLib:
            return QString("mods/denlib");
        case ModType::Coremods:
            return QString("coremods");
        case ModType::Plugins:
            return QString("plugins");
        case ModType::TexturePack:
            return QString("texturepacks");
        case ModType::ResourcePack:
            return QString("resourcepacks");
        case ModType::ShaderPack:
            return QString("shaderpacks");
        case ModType::Root:
        case ModType::MCPC:
        case ModType::Extract:
        case ModType::Decomp:
        case ModType::TexturePackExtract:
        case ModType::ResourcePackExtract:
        case ModType::Millenaire:
            // An empty name is still an answer, for a type without a folder of its own; only an
            // unknown type gives nullopt. Callers must test the optional, not the text.
            return QString();
        case ModType::Unknown:
            break;
    }
    return std::nullopt;
}

// Answers the first problem found as a text for the player, or an empty text when the entry
// passes. A missing MD5 is no problem, a malformed one is.
QString modEntryProblem(const VersionMod& mod, const QString& minecraft)
{
    if (!FS::ConfinedPath::isOneName(mod.file))
        return atlRuleText("The file of mod %1 is not a plain file name: %2").arg(mod.name, mod.file);
    static const QRegularExpression md5Digest("^[0-9a-fA-F]{32}$");
    if (!mod.md5.isEmpty() && !md5Digest.match(mod.md5).hasMatch())
        return atlRuleText("The MD5 of mod %1 is not an MD5 digest: %2").arg(mod.name, mod.md5);
    // A browser mod's address becomes a link the player clicks, so it is held to the same rule.
    if (mod.download == DownloadType::Direct || mod.download == DownloadType::Browser) {
        const QUrl url(mod.url);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
            return atlRuleText("The address of mod %1 is not a web address: %2").arg(mod.name, mod.url);
    }
    if (mod.download == DownloadType::Server) {
        // QUrl calls an address relative when it has no scheme, so "//host/a.jar" would pass
        // although it names its own host; hence the separate test.
        const bool relative = QUrl(mod.url).isRelative() && !mod.url.startsWith("//") &&
                              FS::ConfinedPath::checkRelative(mod.url) == FS::ConfinedPath::Refusal::None;
        if (!relative)
            return atlRuleText("The path of mod %1 on the download host is not a relative path: %2")
                .arg(mod.name, mod.url);
    }
    if (atlUsesGameVersionFolder(mod) && !FS::ConfinedPath::isOneName(minecraft))
        return atlRuleText("The game version of mod %1 is not a plain folder name: %2").arg(mod.name, minecraft);
    return {};
}

bool isPathTraversal(const QString& base, const QString& relative)
{
    return !FS::ConfinedPath(base, FS::RemoveInvalidPathChars(relative)).isValid();
}

// The server path is tried first, read as group/artifact/version/file:
// "com/google/guava/guava/17.0/guava-17.0.jar" gives "com.google.guava:guava:17.0". With just
// three parts nothing is left for the group, so "a/1/a.jar" gives "a:a:1".
QString detectLibrary(const VersionLibrary& library)
{
    if (!library.server.isEmpty() && library.server.split('/').size() >= 3) {
        const QString folder = atlCutAtLast(library.server, '/').first;
        const auto [location, version] = atlCutAtLast(folder, '/');
        const auto [groupPath, artifact] = atlCutAtLast(location, '/');
        return QString(groupPath).replace('/', '.') + ":" + artifact + ":" + version;
    }
    if (library.file.contains('-')) {
        // The cut is at the last dash because a name may hold one: "commons-lang3-3.1.jar" gives
        // "commons-lang3" and "3.1".
        const auto [name, rest] = atlCutAtLast(library.file, '-');
        const QString version = QString(rest).remove(".jar");
        if (name == "guava")
            return "com.google.guava:guava:" + version;
        if (name == "commons-lang3")
            return "org.apache.commons:commons-lang3:" + version;
    }
    // The MD5 stands in as the artifact's name, so files with different digests get different
    // coordinates.
    return "org.orvidex.atlauncher:" + library.md5 + ":1";
}

// Digests are compared exactly with the lower-case keys; one not in the table gives an empty text.
QString liteLoaderVersion(const QString& md5)
{
    static const QHash<QString, QString> versions{
        {"61179803bcd5fb7790789b790908663d", "1.12-SNAPSHOT"},
        {"1420785ecbfed5aff4a586c5c9dd97eb", "1.12.2-SNAPSHOT"},
        {"073f68e2fcb518b91fd0d99462441714", "1.6.2_03"},
        {"10a15b52fc59b1bfb9c05b56de1097d6", "1.6.2_02"},
        {"b52f90f08303edd3d4c374e268a5acf1", "1.6.2_04"},
        {"ea747e24e03e24b7cad5bc8a246e0319", "1.6.2_01"},
        {"55785ccc82c07ff0ba038fe24be63ea2", "1.7.10_01"},
        {"63ada46e033d0cb6782bada09ad5ca4e", "1.7.10_04"},
        {"7983e4b28217c9ae8569074388409c86", "1.7.10_03"},
        {"c09882458d74fe0697c7681b8993097e", "1.7.10_02"},
        {"db7235aefd407ac1fde09a7baba50839", "1.7.10_00"},
        {"6e9028816027f53957bd8fcdfabae064", "1.8"},
        {"5e732dc446f9fe2abe5f9decaec40cde", "1.10-SNAPSHOT"},
        {"3a98b5ed95810bf164e71c1a53be568d", "1.11.2-SNAPSHOT"},
        {"ba8e6285966d7d988a96496f48cbddaa", "1.8.9-SNAPSHOT"},
        {"8524af3ac3325a82444cc75ae6e9112f", "1.11-SNAPSHOT"},
        {"53639d52340479ccf206a04f5e16606f", "1.5.2_01"},
        {"1fcdcf66ce0a0806b7ad8686afdce3f7", "1.6.4_00"},
        {"531c116f71ae2b11033f9a11a0f8e668", "1.6.4_01"},
        {"4009eeb99c9068f608d3483a6439af88", "1.7.2_03"},
        {"66f343354b8417abce1a10d557d2c6e9", "1.7.2_04"},
        {"ab554c21f28fbc4ae9b098bcb5f4cceb", "1.7.2_05"},
        {"e1d76a05a3723920e2f80a5e66c45f16", "1.7.2_02"},
        {"00318cb0c787934d523f63cdfe8ddde4", "1.9-SNAPSHOT"},
        {"986fd1ee9525cb0dcab7609401cef754", "1.9.4-SNAPSHOT"},
        {"571ad5e6edd5ff40259570c9be588bb5", "1.9.4"},
        {"1cdd72f7232e45551f16cc8ffd27ccf3", "1.10.2-SNAPSHOT"},
        {"8a7c21f32d77ee08b393dd3921ced8eb", "1.10.2"},
        {"b9bef8abc8dc309069aeba6fbbe58980", "1.12.1-SNAPSHOT"},
    };
    return versions.value(md5);
}

// Reads both spellings of the option: "--tweakClass a.B --tweakClass=c.D" with "c.D" known gives
// only "a.B". The part before is remembered because in the first spelling the class is a part of
// its own.
QStringList tweakClassesFrom(const QString& arguments, const QStringList& known)
{
    QStringList tweakers;
    QString previous;
    for (QString part : arguments.split(' ')) {
        const bool tweaker = part.startsWith("--tweakClass=") || previous == "--tweakClass";
        if (tweaker) {
            part.remove("--tweakClass=");
            if (known.contains(part))
                continue;
            tweakers << part;
        }
        previous = part;
    }
    return tweakers;
}

QSet<QString> pathsToDelete(const QString& gameFolder, const PackVersion& version)
{
    const QString game = QDir::cleanPath(gameFolder);
    const auto inGame = [&game](const QString& path) { return FS::ConfinedPath::isBelow(game, path); };

    // The keep rules are complete before any delete rule is read, so a kept path wins over the
    // pack's own deletions.
    AtlRules rules;
    QList<VersionKeep> keepFiles{{"root", "mods%s%PortalGunSounds.pak"},
                                 {"root", "config%s%NEI.cfg"},
                                 {"root", "options.txt"},
                                 {"root", "servers.dat"}};
    keepFiles << version.keeps.files;
    QList<VersionKeep> keepFolders{{"root", "mods%s%rei_minimap%s%"}, {"root", "mods%s%VoxelMods%s%"}};
    keepFolders << version.keeps.folders;
    for (const VersionKeep& keep : keepFiles)
        rules.keepFiles << atlRulePath(game, keep.base, keep.target);
    for (const VersionKeep& keep : keepFolders)
        rules.keepFolders << atlRulePath(game, keep.base, keep.target);

    QSet<QString> paths;
    // A file rule for "mods/y/a.jar" can stand in the set beside "mods/y" from the folder rules
    // below, so whoever deletes must accept a path that is already gone.
    for (const VersionDelete& rule : version.deletes.files) {
        const QString path = atlRulePath(game, rule.base, rule.target);
        if (inGame(path) && !rules.isProtected(path))
            paths.insert(path);
    }
    // These folders are emptied for every pack, whatever its own rules say, except for what the
    // keep rules protect.
    QList<VersionDelete> deleteFolders{{"root", "mods%s%"}, {"root", "configs%s%"}, {"root", "bin%s%"}};
    deleteFolders << version.deletes.folders;
    for (const VersionDelete& rule : deleteFolders) {
        const QString folder = atlRulePath(game, rule.base, rule.target);
        if (inGame(folder))
            atlCollectBelow(folder, rules, paths);
    }
    return paths;
}

}  // namespace ATLauncher
