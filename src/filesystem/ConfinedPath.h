#pragma once

#include <QCoreApplication>
#include <QFlags>
#include <QHash>
#include <QString>
#include <optional>

namespace FS {

// A path that came from outside (archive entry, link target, manifest, metadata id, asset index, library
// name, pack file, server reply, file name in a URL), joined to the base folder it has to stay in. Every
// such path goes through this one type before it names anything on disk.
//
// The relative path is refused when it is
//  - empty or only "." parts (unless AllowBase: then it names the base itself),
//  - absolute: a leading '/' or '\', or a drive letter ("C:", "C:\x"),
//  - climbing: after cleaning, a ".." part goes above its start ("a/../b" is "b"; the cleaned path is what
//    gets used, so no ".." ever reaches the disk),
//  - holding a control character (U+0000 to U+001F, U+007F to U+009F),
//  - with OneName: more than one part.
// Backslashes count as separators, so a name that would climb on Windows is refused here too. The joined,
// cleaned path is then checked again to lie strictly below the cleaned absolute base (or to be the base,
// with AllowBase); with ResolveLinks the same check runs on the real paths, links resolved, and a dangling
// link on the way is refused because nothing tells where it leads.
class ConfinedPath final
{
    Q_DECLARE_TR_FUNCTIONS(ConfinedPath)
public:
    enum class Refusal { None, NoBase, Empty, Absolute, Climbs, ControlCharacter, NotOneName, LeavesBase };
    enum Option { NoOptions = 0x0, AllowBase = 0x1, OneName = 0x2, ResolveLinks = 0x4 };
    Q_DECLARE_FLAGS(Options, Option)

    ConfinedPath(const QString& base, const QString& relative, Options options = NoOptions);

    // A link's target, taken from the folder holding `linkPath` (a path already confined below `base`).
    // Leading ".." parts may climb from there, none after a named part; the result must lie strictly
    // below the base. Absolute targets are refused.
    static ConfinedPath linkTarget(const QString& base, const QString& linkPath, const QString& target);

    // The checks that need no base, for a relative path that is stored before it is ever joined.
    static Refusal checkRelative(const QString& relative, Options options = NoOptions);
    // A relative path as it is used once cleaned: '/'-separated, without "." parts, each ".." taken out with the
    // part before it ("./a\b/../c" is "a/c"); empty for the base itself, nothing when checkRelative refuses it
    // even with AllowBase.
    static std::optional<QString> cleanedRelative(const QString& relative);
    // One plain name for a file or folder directly inside a base: not empty, not "." or "..", no separator,
    // no control character.
    static bool isOneName(const QString& name) { return checkRelative(name, OneName) == Refusal::None; }
    // True when the absolute `path` lies strictly below `base`, both cleaned first; with ResolveLinks,
    // after resolving links in both.
    static bool isBelow(const QString& base, const QString& path, Options options = NoOptions);

    bool isValid() const { return m_refusal == Refusal::None; }
    Refusal refusal() const { return m_refusal; }
    // Why the path was refused, for messages; empty when it was not.
    QString reason() const;
    // The cleaned absolute path, or empty when refused.
    QString path() const { return m_path; }
    // The cleaned, '/'-separated part below the base; empty when refused or naming the base itself.
    QString relativePath() const { return m_relative; }

private:
    ConfinedPath() = default;
    void join(const QString& cleanBase, const QString& relative, Options options);

    Refusal m_refusal = Refusal::None;
    QString m_path;
    QString m_relative;
};

// Confines many paths below one base, links resolved, as ConfinedPath with ResolveLinks does each on its own:
// the base and the folders the paths share are resolved once, and of each path only its last part is looked
// at on disk. For the thousands of files of a pack, most of them in a few folders. One walk per thread.
class ConfinedWalk final
{
public:
    explicit ConfinedWalk(const QString& base);

    // The cleaned absolute path, or empty where ConfinedPath(base, relative, ResolveLinks) refuses it.
    QString path(const QString& relative);

private:
    // The real path of a cleaned absolute path below the base, as ConfinedPath resolves it.
    QString realPathOf(const QString& joined);

    QString m_cleanBase;
    QString m_realBase;
    // Real paths of the folders walked so far; empty for one behind a dangling link.
    QHash<QString, QString> m_realFolders;
};

}  // namespace FS

Q_DECLARE_OPERATORS_FOR_FLAGS(FS::ConfinedPath::Options)
