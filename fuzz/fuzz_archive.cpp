// Archives of any format libarchive reads: extraction, also over an earlier one or below a prefix, never writes, links
// or removes outside its target folder, and every entry name the guard accepts lies strictly inside the root it was
// confined to; a count read from a zip's end never claims more entries than its bytes can hold; written by several
// threads side by side, an archive leaves what one thread leaves.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "FuzzSupport.h"
#include "archive/ArchiveReader.h"
#include "archive/OvxZip.h"
#include "archive/ZipDirectory.h"
#include "filesystem/ConfinedPath.h"

namespace {
bool inside(const QString& folder, const QString& path)
{
    return path.startsWith(folder + '/');
}

void checkNamesAreConfined(OvxZip::ArchiveReader& reader)
{
    const QString root = "/base/root";
    for (const QString& name : reader.getFiles()) {
        if (const FS::ConfinedPath place(root, name); place.isValid())
            FUZZ_CHECK(inside(root, place.path()) && QDir::cleanPath(place.path()) == place.path(),
                       name + " -> " + place.path());
        if (const FS::ConfinedPath place(root, name, FS::ConfinedPath::AllowBase); place.isValid())
            FUZZ_CHECK(inside(root, place.path()) || place.path() == root, name + " -> " + place.path());
        // A name read cleaned leads where the extraction puts it, and cleans to itself.
        const std::optional<QString> cleaned = FS::ConfinedPath::cleanedRelative(name);
        const FS::ConfinedPath placed(root, name, FS::ConfinedPath::AllowBase);
        FUZZ_CHECK(cleaned.has_value() == placed.isValid(), name);
        if (cleaned) {
            FUZZ_CHECK(FS::ConfinedPath::cleanedRelative(*cleaned) == cleaned, name + " -> " + *cleaned);
            FUZZ_CHECK(FS::ConfinedPath(root, *cleaned, FS::ConfinedPath::AllowBase).path() == placed.path(),
                       name + " -> " + *cleaned);
        }
    }
}

// Everything in the work folder is the archive itself or lies in the target; links in the target point
// inside it.
void checkNothingEscaped(const QString& work, const QString& target, const QString& other = {})
{
    QDirIterator it(work, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (path == work + "/input" || path == target || path == other)
            continue;
        const QString folder = !other.isEmpty() && inside(other, path) ? other : target;
        FUZZ_CHECK(inside(folder, path), path);
        if (info.isSymLink()) {
            const QString linkTarget = QDir::cleanPath(info.symLinkTarget());
            FUZZ_CHECK(linkTarget == folder || inside(folder, linkTarget), path + " -> " + linkTarget);
        }
    }
}
// Every path below `root` with its kind, permissions and content.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray facts = QByteArray::number(uint(info.permissions()), 16) + (info.isSymLink() ? " link" : "");
        if (info.isFile() && !info.isSymLink()) {
            QFile file(path);
            facts += ' ' + (file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray("<unreadable>"));
        }
        state.insert(QDir(root).relativeFilePath(path), facts);
    }
    return state;
}

void checkBothWaysAgree(const QString& archivePath, const QString& work)
{
    OvxZip::ExtractionOutcome outcomes[2];
    QMap<QString, QByteArray> trees[2];
    for (const bool sideBySide : {false, true}) {
        const QString target = work + (sideBySide ? "/together" : "/alone");
        OvxZip::ExtractionHooks hooks;
        hooks.refuseLinks = true;
        hooks.replaceInvalidPathChars = true;
        hooks.bytesPerThread = sideBySide ? 1 : 0;
        OvxZip::ArchiveReader reader(archivePath);
        outcomes[sideBySide] = OvxZip::extractEntries(reader, QString(), target, hooks);
        trees[sideBySide] = tree(target);
        checkNothingEscaped(work, target);
        QDir(target).removeRecursively();
    }
    FUZZ_CHECK(outcomes[0].error.isEmpty() == outcomes[1].error.isEmpty(),
               outcomes[0].error + " / " + outcomes[1].error);
    if (outcomes[0].error.isEmpty()) {
        FUZZ_CHECK(outcomes[0].written.size() == outcomes[1].written.size(), QString::number(outcomes[1].writers));
        FUZZ_CHECK(trees[0] == trees[1], QStringList(trees[1].keys()).join(' '));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString work = Fuzz::freshScratchFolder();
    const QString archivePath = work + "/input";
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(Fuzz::bytes(data, size));
    file.close();

    if (const std::optional<qsizetype> counted = OvxZip::countZipFiles(archivePath))
        FUZZ_CHECK(*counted >= 0 && *counted * 46 <= qsizetype(size), QString::number(*counted));

    OvxZip::ArchiveReader reader(archivePath);
    if (!reader.collectFiles(false))
        return 0;
    checkNamesAreConfined(reader);

    checkBothWaysAgree(archivePath, QDir(work).canonicalPath());

    const QString target = QDir(work).canonicalPath() + "/target";
    OvxZip::extractDir(archivePath, target);
    checkNothingEscaped(QDir(work).canonicalPath(), target);
    // Taken below a prefix, as a pack's overrides are, it still lands only in its own target.
    const QString part = QDir(work).canonicalPath() + "/part";
    OvxZip::extractDir(archivePath, "overrides/", part);
    checkNothingEscaped(QDir(work).canonicalPath(), target, part);
    // Laid over its own extraction, the archive replaces entries of the other kind only inside the target.
    OvxZip::extractDirOver(archivePath, target);
    checkNothingEscaped(QDir(work).canonicalPath(), target, part);
    FUZZ_CHECK(QFileInfo(archivePath).isFile(), archivePath);
    return 0;
}
