/*
 * Decides whether a folder or archive is a shader pack by looking for its shaders folder. The
 * lookups only return a result; the process functions pass it on to be recorded in the pack, and
 * validation does the same with a temporary pack.
 */
#include "ShaderPackUtils.h"

#include <QDebug>

#include "archive/ArchiveReader.h"
#include "filesystem/PathUtils.h"

namespace {
bool folderHasShaders(const QString& path)
{
    return QFileInfo(FS::PathCombine(path, "shaders")).isDir();
}

bool archiveHasShaders(const QString& path)
{
    OvxZip::ArchiveReader archive(path);
    if (!archive.collectFiles(false))
        return false;
    if (archive.exists("/shaders"))
        return true;
    const QStringList names = archive.getFiles();
    // Finds the folder below another one, in any letter case: "MyPack/Shaders/final.fsh" matches.
    // "shaders/final.fsh" does not, having no slash in front, so a folder at the root is left to
    // the check above.
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString& name) { return name.contains("/shaders/", Qt::CaseInsensitive); });
}

bool markShaders(ShaderPack& pack, bool found)
{
    // A failed lookup leaves the format as it was; it does not reset a pack that was marked
    // before.
    if (found)
        pack.setPackFormat(ShaderPackFormat::VALID);
    return found;
}
}  // namespace

namespace ShaderPackUtils {

bool read(const QString& path, ResourceType type)
{
    switch (type) {
        case ResourceType::ZIPFILE:
            return archiveHasShaders(path);
        case ResourceType::FOLDER:
            return folderHasShaders(path);
        default:
            qWarning() << "Invalid type for shader pack parse task!";
            return false;
    }
}

bool process(ShaderPack& pack, ProcessingLevel)
{
    return markShaders(pack, read(pack.fileinfo().filePath(), pack.type()));
}

bool processZIP(ShaderPack& pack, ProcessingLevel)
{
    return markShaders(pack, archiveHasShaders(pack.fileinfo().filePath()));
}

bool processFolder(ShaderPack& pack, ProcessingLevel)
{
    return markShaders(pack, folderHasShaders(pack.fileinfo().filePath()));
}

bool validate(const QFileInfo& file)
{
    // The pack lives only for this call, so the caller learns the result and nothing else.
    ShaderPack pack(file);
    return process(pack, ProcessingLevel::Quick) && pack.valid();
}

}  // namespace ShaderPackUtils
