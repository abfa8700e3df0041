/*
 * Turns the descriptor files of Forge and NeoForge mods, and of the Forge loader itself, into
 * ModDetails. The JSON reader finds the mod list in either of two layouts and hands it to one
 * shared helper, while the TOML reader takes the first mod table and looks some keys up at the
 * root before the mod. Both give dependency ids as bare names, without the ids of the loader or
 * the game where the helpers recognise them. Input that cannot be used yields empty details rather
 * than an error, so callers have to check the fields they need.
 */
#include "ForgeModInfo.h"

#include <toml++/toml.h>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

#include "settings/INIFile.h"

namespace {
const QString s_forgeForum = QStringLiteral("https://forums.minecraftforge.net/");

QString withScheme(const QString& url)
{
    if (url.isEmpty() || url.startsWith("http://") || url.startsWith("https://") || url.startsWith("ftp://"))
        return url;
    return "http://" + url;
}

// A whole non-negative number that fits 32 bits, else the value's text read as a base-10 number, else 0.
int formatNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        // The round trip through qint64 rejects fractions: 2.0 gives 2, while 2.5 falls through to
        // the text branch, where a number has no text and the result is 0. The range test comes
        // first, so the casts see only values that fit.
        const double number = value.toDouble();
        if (number >= 0 && number <= std::numeric_limits<int>::max() && number == double(qint64(number)))
            return int(number);
    }
    bool ok = false;
    const int number = value.toString().toInt(&ok, 10);
    return ok ? number : 0;
}

void appendDependency(QString text, QStringList& dependencies)
{
    // Compared before anything is cut off, so only these exact entries are skipped.
    if (text == "mod_MinecraftForge" || text == "Forge")
        return;
    // The cuts run from the outside in: "required-after:mod_Foo@[1.0,)" loses its ordering word,
    // then its version range, then the prefix, and "Foo" is left. The prefix can only be seen at
    // the start once the ordering word is gone.
    if (const qsizetype colon = text.indexOf(':'); colon >= 0)
        text = text.mid(colon + 1);
    if (const qsizetype at = text.indexOf('@'); at >= 0)
        text = text.left(at);
    if (text.startsWith("mod_"))
        text = text.mid(4);
    dependencies.append(text);
}

ModDetails readFirstMod(const QJsonArray& list)
{
    ModDetails details;
    if (list.isEmpty() || !list.first().isObject())
        return details;
    const QJsonObject mod = list.first().toObject();
    details.mod_id = mod.value("modid").toString();
    // A mod that still has the name "Example Mod" is left without a name.
    if (const QString name = mod.value("name").toString(); name != "Example Mod")
        details.name = name;
    details.version = mod.value("version").toString();
    details.homepage = withScheme(mod.value("url").toString().trimmed());
    details.description = mod.value("description").toString();
    // A missing key or a value of another type reads as an empty array, so "authors" is also tried
    // when "authorList" is there but holds nothing.
    QJsonArray authors = mod.value("authorList").toArray();
    if (authors.isEmpty())
        authors = mod.value("authors").toArray();
    if (mod.contains("logoFile"))
        details.iconFile = mod.value("logoFile").toString();
    for (const QJsonValue& author : authors)
        details.authors.append(author.toString());
    // The same prefix is cut from dependency ids in appendDependency, so a mod's id and another
    // mod's dependency on it are spelled alike.
    if (details.mod_id.startsWith("mod_"))
        details.mod_id = details.mod_id.mid(4);
    // The presence of "requiredMods" decides, not its content: when it is there but empty,
    // "dependencies" is not looked at.
    const QString dependencyKey = mod.contains("requiredMods")   ? "requiredMods"
                                  : mod.contains("dependencies") ? "dependencies"
                                                                 : QString();
    if (!dependencyKey.isEmpty()) {
        for (const QJsonValue& dependency : mod.value(dependencyKey).toArray())
            appendDependency(dependency.toString(), details.dependencies);
    }
    return details;
}

QString tomlString(const toml::table& table, std::string_view key, bool* present = nullptr)
{
    // A value of another type counts as absent, the same as a missing key. `present` lets a caller
    // tell that from a string that is there but empty, as both return an empty text.
    const auto* node = table.get_as<std::string>(key);
    if (present)
        *present = node != nullptr;
    return node ? QString::fromStdString(node->get()) : QString();
}

// The root table wins whenever it holds a string under the key, even an empty one.
QString rootOrMod(const toml::table& root, const toml::table& mod, std::string_view key)
{
    bool present = false;
    const QString value = tomlString(root, key, &present);
    return present ? value : tomlString(mod, key);
}

const QStringList& ignoreModIds()
{
    // The null string also equals an empty id, so a dependency whose "modId" is blank is ignored
    // along with the loaders and the game.
    static const QStringList ids{QString(), "forge", "neoforge", "minecraft"};
    return ids;
}

void readTomlDependencies(const toml::table& root, const QString& modId, QStringList& dependencies)
{
    // Two layouts are accepted: one array for the whole file, or a table with an array per mod id.
    // In the table, the first key's array stands in when none is filed under this mod's id.
    const toml::node* source = root.get("dependencies");
    const toml::array* list = nullptr;
    if (source && source->is_array()) {
        list = source->as_array();
    } else if (source && source->is_table()) {
        const toml::table& table = *source->as_table();
        const toml::node* own = table.get(modId.toStdString());
        if (!own && !table.empty()) {
            // toml++ keeps keys ordered byte-wise.
            own = &table.cbegin()->second;
        }
        list = own ? own->as_array() : nullptr;
    }
    if (!list)
        return;
    for (const toml::node& element : *list) {
        const toml::table* dependency = element.as_table();
        if (!dependency)
            continue;
        bool hasId = false;
        const QString id = tomlString(*dependency, "modId", &hasId);
        if (!hasId || ignoreModIds().contains(id))
            continue;
        const auto* type = dependency->get_as<std::string>("type");
        const auto* mandatory = dependency->get_as<bool>("mandatory");
        // Either spelling is enough: type = "required" or mandatory = true. An entry with neither
        // is left out, and so is one with mandatory = false and no type.
        if ((type && type->get() == "required") || (mandatory && mandatory->get()))
            dependencies.append(id);
    }
}
}  // namespace

namespace ModUtils {

ModDetails ReadMCModInfo(const QByteArray& contents)
{
    const QJsonDocument document = QJsonDocument::fromJson(contents);
    // A bare array is the layout without a version number, so the version check below does not
    // apply to it.
    if (document.isArray())
        return readFirstMod(document.array());
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    const int version = formatNumber(object.contains("modinfoversion") ? object.value("modinfoversion")
                                                                       : object.value("modListVersion"));
    // An unexpected version is only logged and reading goes on. A missing version key ends up here
    // as 0.
    if (version != 2) {
        qWarning().noquote() << QString(
                                    "The value of 'modListVersion' is \"%1\" (expected \"2\")! The file may be "
                                    "corrupted.")
                                    .arg(version);
        qWarning().noquote() << "The contents of 'mcmod.info' are as follows:";
        qWarning().noquote() << QString::fromUtf8(contents);
    }
    const QJsonValue list = object.contains("modlist") ? object.value("modlist") : object.value("modList");
    if (!list.isArray())
        return {};
    return readFirstMod(list.toArray());
}

ModDetails ReadMCModTOML(const QByteArray& contents)
{
    toml::table root;
    // The length is passed along, so the bytes need no terminating zero. A syntax error anywhere
    // in the file gives up all of it, as toml++ returns no partial table.
    try {
        root = toml::parse(std::string_view(contents.constData(), size_t(contents.size())));
    } catch (const toml::parse_error&) {
        return {};
    }
    const toml::array* mods = root.get_as<toml::array>("mods");
    if (!mods) {
        qWarning() << "Corrupted mods.toml? Couldn't find [[mods]] array!";
        return {};
    }
    if (mods->empty()) {
        qWarning() << "Corrupted mods.toml? [[mods]] didn't have an element at index 0!";
        return {};
    }
    const toml::table* mod = mods->get(0)->as_table();
    if (!mod) {
        qWarning() << "Corrupted mods.toml? [[mods]] was not a table!";
        return {};
    }
    ModDetails details;
    details.mod_id = tomlString(*mod, "modId");
    details.version = tomlString(*mod, "version");
    details.name = tomlString(*mod, "displayName");
    details.description = tomlString(*mod, "description");
    // The text is kept as one entry, even when it names several people.
    if (const QString authors = rootOrMod(root, *mod, "authors"); !authors.isEmpty())
        details.authors.append(authors);
    details.homepage = withScheme(rootOrMod(root, *mod, "displayURL"));
    details.issueTracker = rootOrMod(root, *mod, "issueTrackerURL");
    if (const QString license = rootOrMod(root, *mod, "license"); !license.isEmpty())
        details.licenses.append(ModLicense(license));
    details.iconFile = rootOrMod(root, *mod, "logoFile");
    // Needs mod_id filled in already, as it selects the mod's own array in the table layout.
    readTomlDependencies(root, details.mod_id, details.dependencies);
    return details;
}

ModDetails ReadForgeInfo(const QByteArray& contents)
{
    ModDetails details;
    details.name = "Minecraft Forge";
    details.mod_id = "Forge";
    details.homepage = s_forgeForum;
    INIFile properties;
    if (properties.loadFile(contents)) {
        const auto number = [&](const QString& key) { return properties.get(key, "0").toString(); };
        details.version = QStringList{number("forge.major.number"), number("forge.minor.number"),
                                      number("forge.revision.number"), number("forge.build.number")}
                              .join('.');
    }
    return details;
}

}  // namespace ModUtils
