/*
 * Holds the display names of the resource kinds and the set of kinds open to import. getName()
 * finds a kind's untranslated text in the table and translates it at each call, so no translated
 * name is kept.
 */
#include "ResourceType.h"

#include <QCoreApplication>
#include <QMap>

namespace ModPlatform {
namespace {
// Translated when asked, so a name follows the translation loaded at that time.
const QMap<ResourceType, const char*> s_packedTypeNames{
    {ResourceType::Mod, QT_TRANSLATE_NOOP("QObject", "mod")},
    {ResourceType::ResourcePack, QT_TRANSLATE_NOOP("QObject", "resource pack")},
    {ResourceType::ShaderPack, QT_TRANSLATE_NOOP("QObject", "shader pack")},
    {ResourceType::DataPack, QT_TRANSLATE_NOOP("QObject", "data pack")},
    {ResourceType::WorldSave, QT_TRANSLATE_NOOP("QObject", "world save")},
    {ResourceType::TexturePack, QT_TRANSLATE_NOOP("QObject", "texture pack")},
    {ResourceType::Unknown, QT_TRANSLATE_NOOP("QObject", "unknown")},
};
}  // namespace

namespace ResourceTypeUtils {
const std::set<ResourceType> VALID_RESOURCES{ResourceType::DataPack,    ResourceType::ResourcePack,
                                             ResourceType::TexturePack, ResourceType::ShaderPack,
                                             ResourceType::WorldSave,   ResourceType::Mod};

QString getName(ResourceType type)
{
    // Modpack is not in the table, so value() returns the null default, and the check turns that
    // into an empty string instead of passing null to translate().
    const char* name = s_packedTypeNames.value(type, nullptr);
    return name ? QCoreApplication::translate("QObject", name) : QString();
}
}  // namespace ResourceTypeUtils
}  // namespace ModPlatform
