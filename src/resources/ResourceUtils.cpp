#include "ResourceUtils.h"

#include <QDebug>
#include <algorithm>
#include <optional>

#include "archive/ArchiveReader.h"
#include "resources/DataPackUtils.h"
#include "resources/ModUtils.h"
#include "resources/Resource.h"
#include "resources/ShaderPackUtils.h"
#include "resources/TexturePackUtils.h"
#include "resources/WorldSaveUtils.h"

namespace {
struct IdentifyValidator
{
    bool (*accepts)(const QFileInfo&);
    ModPlatform::ResourceType type;
    const char* text;
};

constexpr IdentifyValidator s_identifyValidators[] = {
    {&ModUtils::validate, ModPlatform::ResourceType::Mod, "is a mod"},
    {&DataPackUtils::validateResourcePack, ModPlatform::ResourceType::ResourcePack, "is a resource pack"},
    {&TexturePackUtils::validate, ModPlatform::ResourceType::TexturePack, "is a pre 1.6 texture pack"},
    {&DataPackUtils::validate, ModPlatform::ResourceType::DataPack, "is a data pack"},
    {&WorldSaveUtils::validate, ModPlatform::ResourceType::WorldSave, "is a world save"},
    {&ShaderPackUtils::validate, ModPlatform::ResourceType::ShaderPack, "is a shader pack"},
};

// Whether a pack reader can accept an archive with these entry names at all: each needs an entry that one
// listing shows, so readers without theirs are not asked to walk the archive again.
bool mayAccept(ModPlatform::ResourceType type, const QStringList& names)
{
    const auto any = [&names](auto predicate) { return std::any_of(names.cbegin(), names.cend(), predicate); };
    switch (type) {
        case ModPlatform::ResourceType::ResourcePack:
        case ModPlatform::ResourceType::DataPack:
            return names.contains("pack.mcmeta");
        case ModPlatform::ResourceType::TexturePack:
            return names.contains("pack.txt");
        case ModPlatform::ResourceType::WorldSave:
            return any([](const QString& name) { return name.endsWith("/level.dat", Qt::CaseInsensitive); });
        case ModPlatform::ResourceType::ShaderPack:
            return any([](const QString& name) { return name.contains("shaders", Qt::CaseInsensitive); });
        default:
            return true;
    }
}
}  // namespace

namespace ResourceUtils {

ModPlatform::ResourceType identify(QFileInfo file)
{
    if (!file.exists() || !file.isFile()) {
        qDebug() << "Can't find" << file.absolutePath();
        return ModPlatform::ResourceType::Unknown;
    }
    // The mod reader knows its own files. The pack readers walk an archive for entries that one listing shows,
    // so those whose entries are missing are not asked; an archive that cannot be listed none of them reads.
    std::optional<QStringList> names;
    for (const IdentifyValidator& validator : s_identifyValidators) {
        if (validator.type != ModPlatform::ResourceType::Mod && !names &&
            Resource(file).type() == ::ResourceType::ZIPFILE) {
            OvxZip::ArchiveReader archive(file.filePath());
            names = archive.collectFiles(false) ? archive.getFiles() : QStringList();
        }
        if (validator.type != ModPlatform::ResourceType::Mod && names && !mayAccept(validator.type, *names))
            continue;
        if (validator.accepts(file)) {
            qDebug() << file.fileName() << validator.text;
            return validator.type;
        }
    }
    qDebug() << "Can't Identify" << file.fileName();
    return ModPlatform::ResourceType::Unknown;
}

}  // namespace ResourceUtils
