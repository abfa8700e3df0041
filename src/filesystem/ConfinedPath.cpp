/*
 * Decides in two stages whether a path may be used below a base: checkRelative judges the text
 * alone, then the joined path is tested for containment, which looks at links on disk only when
 * they are to be resolved. Each accepted ConfinedPath gets its path from join, so a refused one
 * carries none. ConfinedWalk goes through the same stages but keeps resolved folders between
 * calls. In the helpers an empty string means "no answer", and strictlyBelow turns it into a
 * refusal.
 */
#include "ConfinedPath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include "util/StringUtils.h"

namespace FS {
namespace {

// Expects backslashes already turned into slashes, so that "\x" is caught by the leading slash. A
// drive letter counts on every platform, even without a slash after it.
bool startsAbsolute(const QString& slashed)
{
    const bool driveLetter = slashed.size() >= 2 && slashed.at(1) == ':' && slashed.at(0).isLetter();
    return slashed.startsWith('/') || driveLetter;
}

// The parts left after cleaning, or nothing when a ".." climbs above the start.
std::optional<QStringList> cleanedParts(const QString& slashed)
{
    QStringList parts;
    for (const QString& part : slashed.split('/', Qt::SkipEmptyParts)) {
        if (part == ".")
            continue;
        if (part != "..")
            parts.append(part);
        else if (parts.isEmpty())
            return std::nullopt;
        else
            parts.removeLast();
    }
    return parts;
}

// Names of printable ASCII joined by single slashes, as nearly every archive entry and index key is: nothing
// to clean and nothing to refuse, found without building the parts.
bool plainNames(const QString& relative)
{
    // The loop runs one step past the last character so that the final part is checked too. An
    // empty string, a leading or trailing slash and a double slash each give an empty part and
    // return false, which refuses nothing by itself: the slower checks then decide.
    qsizetype partStart = 0;
    for (qsizetype i = 0; i <= relative.size(); ++i) {
        if (i == relative.size() || relative.at(i) == u'/') {
            const QStringView part = QStringView(relative).sliced(partStart, i - partStart);
            if (part.isEmpty() || part == u"." || part == u"..")
                return false;
            partStart = i + 1;
            continue;
        }
        const char16_t c = relative.at(i).unicode();
        if (c < 0x20 || c >= 0x7f || c == u'\\' || c == u':')
            return false;
    }
    return true;
}

// Compares up to a part boundary, not just a text prefix: "/base" holds "/base/a", but not
// "/basement", whose character at index 5 is "m". A base ending in a slash, such as "/", brings
// its own boundary. The size is tested before at(), which keeps the index in range.
bool strictlyBelow(const QString& cleanBase, const QString& cleanPath)
{
    if (cleanBase.isEmpty() || cleanPath.isEmpty())
        return false;
    if (cleanBase.endsWith('/'))
        return cleanPath.size() > cleanBase.size() && cleanPath.startsWith(cleanBase);
    return cleanPath.size() > cleanBase.size() + 1 && cleanPath.at(cleanBase.size()) == '/' &&
           cleanPath.startsWith(cleanBase);
}

// The cleaned absolute `path` with links resolved in the part that exists; empty when a dangling link
// stands in the way.
QString realPath(const QString& cleanPath)
{
    // Climbs until something exists, moving the missing tail into rest: for "/b/x/y" with only
    // "/b" on disk, rest becomes "/y", then "/x/y", and is appended to the real path of "/b".
    QString existing = cleanPath;
    QString rest;
    for (;;) {
        const QFileInfo info(existing);
        if (info.exists())
            return QDir::cleanPath(info.canonicalFilePath() + rest);
        // exists() follows links, so a link that gets this far has no existing target.
        if (info.isSymLink())
            return {};
        const qsizetype slash = existing.lastIndexOf('/');
        if (slash < 0)
            return {};
        rest.prepend(existing.mid(slash));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

QString cleanAbsolute(const QString& path)
{
    // A relative path is taken from the current working directory.
    return QDir::cleanPath(QDir(path).absolutePath());
}

}  // namespace

ConfinedPath::Refusal ConfinedPath::checkRelative(const QString& relative, Options options)
{
    // Plain names would pass all the checks below, so only the number of parts is left to judge.
    if (plainNames(relative))
        return options.testFlag(OneName) && relative.contains(u'/') ? Refusal::NotOneName : Refusal::None;
    if (StringUtils::holdsControlCharacter(relative))
        return Refusal::ControlCharacter;
    const QString slashed = QString(relative).replace('\\', '/');
    if (startsAbsolute(slashed))
        return Refusal::Absolute;
    const auto parts = cleanedParts(slashed);
    if (!parts)
        return Refusal::Climbs;
    // "a/.." also cleans to no parts and is treated as the base itself. OneName wins over
    // AllowBase, since the base is not a name.
    if (parts->isEmpty())
        return options.testFlag(AllowBase) && !options.testFlag(OneName) ? Refusal::None : Refusal::Empty;
    // Looks at the uncleaned text, so "a/" and "./a" are refused although each cleans to one part.
    if (options.testFlag(OneName) && slashed.contains('/'))
        return Refusal::NotOneName;
    return Refusal::None;
}

std::optional<QString> ConfinedPath::cleanedRelative(const QString& relative)
{
    if (plainNames(relative))
        return relative;
    if (checkRelative(relative, AllowBase) != Refusal::None)
        return std::nullopt;
    // checkRelative has passed, so cleanedParts is sure to hold a value here.
    return cleanedParts(QString(relative).replace('\\', '/'))->join('/');
}

ConfinedPath::ConfinedPath(const QString& base, const QString& relative, Options options)
{
    // Has to come first: an empty base would otherwise become the working directory in
    // cleanAbsolute.
    if (base.isEmpty()) {
        m_refusal = Refusal::NoBase;
        return;
    }
    m_refusal = checkRelative(relative, options);
    if (m_refusal != Refusal::None)
        return;
    join(cleanAbsolute(base), cleanedParts(QString(relative).replace('\\', '/'))->join('/'), options);
}

ConfinedPath ConfinedPath::linkTarget(const QString& base, const QString& linkPath, const QString& target)
{
    ConfinedPath result;
    const QString slashed = QString(target).replace('\\', '/');
    if (base.isEmpty())
        result.m_refusal = Refusal::NoBase;
    else if (StringUtils::holdsControlCharacter(target))
        result.m_refusal = Refusal::ControlCharacter;
    else if (startsAbsolute(slashed))
        result.m_refusal = Refusal::Absolute;
    if (result.m_refusal != Refusal::None)
        return result;

    // The link is resolved on disk, where a named part before a ".." may itself be a link: only leading
    // ".." parts are taken as plain climbs.
    QStringList parts = slashed.split('/', Qt::SkipEmptyParts);
    parts.removeAll(".");
    if (parts.isEmpty()) {
        result.m_refusal = Refusal::Empty;
        return result;
    }
    // "../../x" passes this test and is judged by where it lands; "a/../x" is refused whatever it
    // lands on.
    const auto firstNamed = std::find_if(parts.cbegin(), parts.cend(), [](const QString& p) { return p != ".."; });
    if (std::find(firstNamed, parts.cend(), QStringLiteral("..")) != parts.cend()) {
        result.m_refusal = Refusal::Climbs;
        return result;
    }
    const QString cleanBase = cleanAbsolute(base);
    // For base "/b" and link "/b/d/l", the target "../x" lands on "/b/x" and is accepted, while
    // "../../x" lands on "/x" and is refused.
    const QString folder = QFileInfo(QDir::cleanPath(linkPath)).path();
    const QString landing = QDir::cleanPath(folder + '/' + parts.join('/'));
    if (!strictlyBelow(cleanBase, landing)) {
        result.m_refusal = Refusal::LeavesBase;
        return result;
    }
    // The stored relative path counts from the base, not from the link's folder: "x" in the
    // example above.
    result.join(cleanBase, QDir(cleanBase).relativeFilePath(landing), NoOptions);
    return result;
}

void ConfinedPath::join(const QString& cleanBase, const QString& relative, Options options)
{
    // Sets either the refusal or both paths. The test on the text runs first, so a path that fails
    // it costs no disk access.
    const QString joined = relative.isEmpty() ? cleanBase : QDir::cleanPath(cleanBase + '/' + relative);
    const bool isBase = joined == cleanBase;
    const bool inside = isBase ? options.testFlag(AllowBase) : strictlyBelow(cleanBase, joined);
    bool realInside = true;
    if (inside && options.testFlag(ResolveLinks)) {
        const QString realBase = realPath(cleanBase);
        const QString realJoined = realPath(joined);
        // The base needs only to resolve, as it cannot lie strictly below itself. For other paths
        // an empty real path on either side fails the comparison.
        realInside = isBase ? !realBase.isEmpty() : strictlyBelow(realBase, realJoined);
    }
    if (!inside || !realInside) {
        m_refusal = Refusal::LeavesBase;
        return;
    }
    m_path = joined;
    // Skips the separator as well: with "/base", "/base/a" is cut at 6, but with "/" the slash is
    // already part of the base, so "/a" is cut at 1.
    m_relative = isBase ? QString() : joined.mid(cleanBase.size() + (cleanBase.endsWith('/') ? 0 : 1));
}

bool ConfinedPath::isBelow(const QString& base, const QString& path, Options options)
{
    if (base.isEmpty() || path.isEmpty())
        return false;
    const QString cleanBase = cleanAbsolute(base);
    const QString cleanPath = cleanAbsolute(path);
    if (!options.testFlag(ResolveLinks))
        return strictlyBelow(cleanBase, cleanPath);
    // The base itself does not count as below, and a dangling link in either path gives false.
    return strictlyBelow(realPath(cleanBase), realPath(cleanPath));
}

ConfinedWalk::ConfinedWalk(const QString& base)
    : m_cleanBase(base.isEmpty() ? QString() : cleanAbsolute(base))
    , m_realBase(m_cleanBase.isEmpty() ? QString() : realPath(m_cleanBase))
{}

QString ConfinedWalk::path(const QString& relative)
{
    if (m_cleanBase.isEmpty() || ConfinedPath::checkRelative(relative) != ConfinedPath::Refusal::None)
        return {};
    const QString joined =
        QDir::cleanPath(m_cleanBase + '/' + cleanedParts(QString(relative).replace('\\', '/'))->join('/'));
    if (!strictlyBelow(m_cleanBase, joined) || !strictlyBelow(m_realBase, realPathOf(joined)))
        return {};
    // Returns the path as joined, not the resolved one, which serves only for the comparison.
    return joined;
}

QString ConfinedWalk::realPathOf(const QString& joined)
{
    const qsizetype slash = joined.lastIndexOf('/');
    // A last part that is a link leads wherever it leads; any other is the real folder's entry of that name,
    // whether it exists yet or not.
    if (slash <= 0 || QFileInfo(joined).isSymLink())
        return realPath(joined);
    // Each folder is resolved the first time it is met and then answered from the hash, so folders
    // must not change while the walk is in use. An empty answer is kept too, and refuses every
    // later path in that folder unless its last part is itself a link, which is resolved afresh.
    const QString folder = joined.left(slash);
    auto known = m_realFolders.constFind(folder);
    if (known == m_realFolders.cend())
        known = m_realFolders.insert(folder, realPath(folder));
    return known->isEmpty() ? QString() : QDir::cleanPath(*known + joined.mid(slash));
}

QString ConfinedPath::reason() const
{
    switch (m_refusal) {
        case Refusal::None:
            return {};
        case Refusal::NoBase:
            return tr("there is no folder to keep it in");
        case Refusal::Empty:
            return tr("the path is empty");
        case Refusal::Absolute:
            return tr("the path is absolute");
        case Refusal::Climbs:
            return tr("the path climbs with \"..\"");
        case Refusal::ControlCharacter:
            return tr("the path holds a control character");
        case Refusal::NotOneName:
            return tr("the path is not a single name");
        case Refusal::LeavesBase:
            return tr("the path leads outside its folder");
    }
    return {};
}

}  // namespace FS
