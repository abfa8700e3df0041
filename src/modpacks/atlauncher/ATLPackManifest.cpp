#include "ATLPackManifest.h"

#include <QHash>
#include <QJsonArray>

#include "util/Json.h"

namespace ATLauncher {

namespace {
QString atlRequireString(const QJsonObject& object, const QString& key)
{
    return Json::requireIsType<QString>(object, key);
}

// Optional keys: absent or of another kind reads as empty or false.
QString atlLenientString(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

bool atlLenientFlag(const QJsonObject& object, const QString& key)
{
    return object.value(key).toBool();
}

void atlRequireObjectArray(const QJsonObject& object, const QString& key, QList<QJsonObject>& elements)
{
    for (const QJsonValue& value : Json::requireIsType<QJsonArray>(object, key))
        elements << Json::requireIsType<QJsonObject>(value, "Value");
}

void loadVersionMod(VersionMod& mod, QJsonObject& object)
{
    mod.name = atlRequireString(object, "name");
    mod.version = atlRequireString(object, "version");
    mod.url = atlRequireString(object, "url");
    mod.file = atlRequireString(object, "file");
    mod.md5 = atlLenientString(object, "md5");
    mod.downloadRaw = atlRequireString(object, "download");
    mod.download = parseDownloadType(mod.downloadRaw);
    mod.typeRaw = atlRequireString(object, "type");
    mod.type = parseModType(mod.typeRaw);
    // Forge once came as a plain jar mod under its display name.
    if (mod.name == "Minecraft Forge" && mod.type == ModType::Jar) {
        mod.typeRaw = "forge";
        mod.type = ModType::Forge;
    }
    if (object.contains("extractTo")) {
        mod.extractToRaw = atlRequireString(object, "extractTo");
        mod.extractTo = parseModType(mod.extractToRaw);
        mod.extractFolder = atlLenientString(object, "extractFolder").replace("%s%", "/");
    }
    if (object.contains("decompType")) {
        mod.decompTypeRaw = atlRequireString(object, "decompType");
        mod.decompType = parseModType(mod.decompTypeRaw);
        mod.decompFile = atlRequireString(object, "decompFile");
    }
    mod.description = atlLenientString(object, "description");
    mod.optional = atlLenientFlag(object, "optional");
    mod.recommended = atlLenientFlag(object, "recommended");
    mod.selected = atlLenientFlag(object, "selected");
    mod.hidden = atlLenientFlag(object, "hidden");
    mod.library = atlLenientFlag(object, "library");
    mod.group = atlLenientString(object, "group");
    if (object.contains("depends")) {
        for (const QJsonValue& value : Json::requireIsType<QJsonArray>(object, "depends"))
            mod.depends << Json::requireIsType<QString>(value, "Value");
    }
    mod.colour = atlLenientString(object, "colour");
    mod.warning = atlLenientString(object, "warning");
    mod.client = atlLenientFlag(object, "client");
    mod.effectivelyHidden = mod.hidden || mod.library;
}

void loadVersionKeep(VersionKeep& keep, QJsonObject& object)
{
    keep.base = atlRequireString(object, "base");
    keep.target = atlRequireString(object, "target");
}

void loadVersionDelete(VersionDelete& rule, QJsonObject& object)
{
    rule.base = atlRequireString(object, "base");
    rule.target = atlRequireString(object, "target");
}

template <typename Rule, typename Loader>
void atlLoadRules(const QJsonObject& parent, const QString& key, QList<Rule>& rules, Loader load)
{
    if (!parent.contains(key))
        return;
    QList<QJsonObject> elements;
    atlRequireObjectArray(parent, key, elements);
    for (QJsonObject& element : elements) {
        Rule rule;
        load(rule, element);
        rules << rule;
    }
}

void atlLoadTextMap(const QJsonObject& root, const QString& key, const QString& what, QMap<QString, QString>& map)
{
    const QJsonObject object = root.value(key).toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), Json::requireIsType<QString>(it.value(), what));
}
}  // namespace

DownloadType parseDownloadType(const QString& text)
{
    if (text == "server")
        return DownloadType::Server;
    if (text == "browser")
        return DownloadType::Browser;
    if (text == "direct")
        return DownloadType::Direct;
    return DownloadType::Unknown;
}

ModType parseModType(const QString& text)
{
    static const QHash<QString, ModType> types{
        {"root", ModType::Root},
        {"forge", ModType::Forge},
        {"jar", ModType::Jar},
        {"mods", ModType::Mods},
        {"flan", ModType::Flan},
        {"dependency", ModType::Dependency},
        {"depandency", ModType::Dependency},
        {"ic2lib", ModType::Ic2Lib},
        {"denlib", ModType::DenLib},
        {"coremods", ModType::Coremods},
        {"mcpc", ModType::MCPC},
        {"plugins", ModType::Plugins},
        {"extract", ModType::Extract},
        {"decomp", ModType::Decomp},
        {"texturepack", ModType::TexturePack},
        {"resourcepack", ModType::ResourcePack},
        {"shaderpack", ModType::ShaderPack},
        {"texturepackextract", ModType::TexturePackExtract},
        {"resourcepackextract", ModType::ResourcePackExtract},
        {"millenaire", ModType::Millenaire},
    };
    return types.value(text, ModType::Unknown);
}

void loadVersion(PackVersion& version, QJsonObject& object)
{
    version.version = atlRequireString(object, "version");
    version.minecraft = atlRequireString(object, "minecraft");
    version.noConfigs = atlLenientFlag(object, "noConfigs");

    if (object.contains("mainClass")) {
        const auto main = Json::requireIsType<QJsonObject>(object, "mainClass");
        version.mainClass.mainClass = atlLenientString(main, "mainClass");
        version.mainClass.depends = atlLenientString(main, "depends");
    }
    if (object.contains("extraArguments")) {
        const auto arguments = Json::requireIsType<QJsonObject>(object, "extraArguments");
        version.extraArguments.arguments = atlLenientString(arguments, "arguments");
        version.extraArguments.depends = atlLenientString(arguments, "depends");
    }
    if (object.contains("loader")) {
        const auto loader = Json::requireIsType<QJsonObject>(object, "loader");
        version.loader.type = atlRequireString(loader, "type");
        version.loader.choose = atlLenientFlag(loader, "choose");
        const auto metadata = Json::requireIsType<QJsonObject>(loader, "metadata");
        version.loader.latest = atlLenientFlag(metadata, "latest");
        version.loader.recommended = atlLenientFlag(metadata, "recommended");
        if (version.loader.type == "forge" || version.loader.type == "neoforge")
            version.loader.version = atlLenientString(metadata, "version");
        else if (version.loader.type == "fabric")
            version.loader.version = atlLenientString(metadata, "loader");
    }
    if (object.contains("libraries")) {
        QList<QJsonObject> elements;
        atlRequireObjectArray(object, "libraries", elements);
        for (const QJsonObject& element : elements) {
            VersionLibrary library;
            library.url = atlRequireString(element, "url");
            library.file = atlRequireString(element, "file");
            library.md5 = atlRequireString(element, "md5");
            library.downloadRaw = atlRequireString(element, "download");
            library.download = parseDownloadType(library.downloadRaw);
            library.server = atlLenientString(element, "server");
            version.libraries << library;
        }
    }
    if (object.contains("mods")) {
        QList<QJsonObject> elements;
        atlRequireObjectArray(object, "mods", elements);
        for (QJsonObject& element : elements) {
            VersionMod mod;
            loadVersionMod(mod, element);
            version.mods << mod;
        }
    }
    if (object.contains("configs")) {
        const auto configs = Json::requireIsType<QJsonObject>(object, "configs");
        version.configs.filesize = Json::requireIsType<int>(configs, "filesize");
        version.configs.sha1 = atlRequireString(configs, "sha1");
    }
    atlLoadTextMap(object, "colours", "colour", version.colours);
    atlLoadTextMap(object, "warnings", "warning", version.warnings);

    const QJsonObject messages = object.value("messages").toObject();
    version.messages.install = atlLenientString(messages, "install");
    version.messages.update = atlLenientString(messages, "update");

    const QJsonObject keeps = object.value("keeps").toObject();
    atlLoadRules(keeps, "files", version.keeps.files, loadVersionKeep);
    atlLoadRules(keeps, "folders", version.keeps.folders, loadVersionKeep);
    const QJsonObject deletes = object.value("deletes").toObject();
    atlLoadRules(deletes, "files", version.deletes.files, loadVersionDelete);
    atlLoadRules(deletes, "folders", version.deletes.folders, loadVersionDelete);
}

}  // namespace ATLauncher
