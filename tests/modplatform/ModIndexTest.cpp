/*
 * Pins down the small value types that describe mods, versions and platforms: how enums turn into
 * text and back, which defaults a new record has, and how records pass through variants and
 * streams. Most tests are table driven, with a _data slot filling the rows that the slot of the
 * same name fetches. Much of what is checked is the handling of values outside the known range,
 * which give an empty, null or unknown result. Provider facts are read through helpers that look
 * up the built-in registry on each call. The numeric values of several enums are fixed here too,
 * so renumbering them makes tests fail.
 */
#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "modplatform/ModIndex.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/ResourceType.h"

using namespace ModPlatform;

namespace {
// What the built-in platform of a byte tells of itself, as a page walking the launcher's registry reads it; nothing
// for a byte no platform is registered under.
namespace ProviderCapabilities {
// An unregistered provider gives a null pointer rather than empty text, so a caller has to test
// for null before using it as a C string.
const char* name(ResourceProvider provider)
{
    const auto platform = PlatformRegistry::builtIn().find(provider);
    return platform ? platform->id() : nullptr;
}
QString readableName(ResourceProvider provider)
{
    const auto platform = PlatformRegistry::builtIn().find(provider);
    return platform ? platform->readableName() : QString();
}
QStringList hashType(ResourceProvider provider)
{
    const auto platform = PlatformRegistry::builtIn().find(provider);
    return platform ? platform->hashTypes() : QStringList();
}
}  // namespace ProviderCapabilities

// The id is a QVariant because one platform is given numbers and the other text. An unregistered
// provider gives an empty address.
QString getMetaURL(ResourceProvider provider, const QVariant& projectId)
{
    const auto platform = PlatformRegistry::builtIn().find(provider);
    return platform ? platform->projectUrl(projectId) : QString();
}

// Translates one text of the "QObject" context, as a loaded translation file would.
class OneTextTranslator final : public QTranslator
{
public:
    // The source text is kept as a bare pointer, so it has to outlive the translator; the string
    // literal passed by the test does.
    OneTextTranslator(const char* source, QString translation) : m_source(source), m_translation(std::move(translation))
    {}
    // A QTranslator with no file loaded reports itself empty, and installTranslator returns false
    // for such a translator. Without this override the test's check on the installation would
    // fail.
    bool isEmpty() const override { return false; }
    // A null string tells Qt that this translator has no answer, so the lookup goes on and ends at
    // the source text. Both context and text must match.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        return qstrcmp(context, "QObject") == 0 && qstrcmp(sourceText, m_source) == 0 ? m_translation : QString();
    }

private:
    const char* m_source;
    QString m_translation;
};

// Sets just the fields that the label tests vary; the others keep their defaults.
IndexedVersion labelled(const QString& name, const QString& number, const QStringList& games, IndexedVersionType type)
{
    IndexedVersion version;
    version.displayName = name;
    version.versionNumber = number;
    version.gameVersions = games;
    version.releaseType = type;
    return version;
}
}  // namespace

class ModIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Reading a name back has its own column because the two directions are not exact inverses:
    // DataPack is written as "datapack", but that text reads as 0.
    void loaderNames_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("readBack");
        QTest::newRow("neoforge") << int(NeoForge) << "neoforge" << int(NeoForge);
        QTest::newRow("forge") << int(Forge) << "forge" << int(Forge);
        QTest::newRow("cauldron") << int(Cauldron) << "cauldron" << int(Cauldron);
        QTest::newRow("liteloader") << int(LiteLoader) << "liteloader" << int(LiteLoader);
        QTest::newRow("fabric") << int(Fabric) << "fabric" << int(Fabric);
        QTest::newRow("quilt") << int(Quilt) << "quilt" << int(Quilt);
        QTest::newRow("datapack is named but no loader") << int(DataPack) << "datapack" << 0;
        QTest::newRow("babric") << int(Babric) << "babric" << int(Babric);
        QTest::newRow("bta") << int(BTA) << "bta-babric" << int(BTA);
        QTest::newRow("legacy fabric") << int(LegacyFabric) << "legacy-fabric" << int(LegacyFabric);
        QTest::newRow("ornithe") << int(Ornithe) << "ornithe" << int(Ornithe);
        QTest::newRow("rift") << int(Rift) << "rift" << int(Rift);
        // A name belongs to a single flag. A combination gives empty text, which in turn reads
        // back as no loader.
        QTest::newRow("two flags have no name") << int(Fabric | Quilt) << "" << 0;
        QTest::newRow("no flag") << 0 << "" << 0;
        // The known flags fill bits 0 to 11, so 1 << 12 = 4096 is the first value beyond them.
        QTest::newRow("bit above the table") << (1 << 12) << "" << 0;
    }
    void loaderNames()
    {
        QFETCH(int, flags);
        QFETCH(QString, name);
        QFETCH(int, readBack);
        QCOMPARE(getModLoaderAsString(ModLoaderType(flags)), name);
        QCOMPARE(int(getModLoaderFromString(name)), readBack);
    }

    void loaderNamesAreCaseSensitive()
    {
        // Neither case nor surrounding space is forgiven: " quilt" fails because of its leading
        // blank.
        for (const QString& name : QStringList{"Fabric", "FORGE", "NeoForge", " quilt", ""})
            QCOMPARE(int(getModLoaderFromString(name)), 0);
    }

    void loaderListing_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QList<ModLoaderType>>("listed");
        // The result follows a fixed order, not the order in which the flags were combined: Fabric
        // | Quilt lists Quilt first.
        QTest::newRow("quilt before fabric") << int(Fabric | Quilt) << QList<ModLoaderType>{Quilt, Fabric};
        QTest::newRow("datapack never") << int(DataPack) << QList<ModLoaderType>{};
        // 0xFFF sets twelve flags, yet the outcome equals loaderList with its 11 entries, since
        // DataPack is left out.
        QTest::newRow("all twelve") << 0xFFF << loaderList;
        QTest::newRow("none") << 0 << QList<ModLoaderType>{};
    }
    void loaderListing()
    {
        QFETCH(int, flags);
        QFETCH(QList<ModLoaderType>, listed);
        QCOMPARE(modLoaderTypesToList(ModLoaderTypes::fromInt(flags)), listed);
        QCOMPARE(loaderList.size(), 11);
        QVERIFY(!loaderList.contains(DataPack));
    }

    void sides_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Side>("side");
        QTest::newRow("client") << "client" << Side::Client;
        QTest::newRow("server") << "server" << Side::Server;
        QTest::newRow("both") << "both" << Side::Both;
        // Text that is not recognised falls back to Both, not to NoSide, so missing information
        // excludes neither side. The match is case sensitive, which is why "CLIENT" also ends up
        // as Both.
        QTest::newRow("empty") << "" << Side::Both;
        QTest::newRow("capitals") << "CLIENT" << Side::Both;
    }
    void sides()
    {
        QFETCH(QString, text);
        QFETCH(Side, side);
        QCOMPARE(SideUtils::fromString(text), side);
    }

    void sideTexts()
    {
        QCOMPARE(SideUtils::toString(Side::Client), QString("client"));
        QCOMPARE(SideUtils::toString(Side::Server), QString("server"));
        QCOMPARE(SideUtils::toString(Side::Both), QString("both"));
        // NoSide does not survive a round trip: it is written as empty text, and empty text reads
        // as Both. A value outside the enum, such as 9, is written as empty text too.
        QCOMPARE(SideUtils::toString(Side::NoSide), QString());
        QCOMPARE(SideUtils::toString(Side(9)), QString());
    }

    void dependencyTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DependencyType>("type");
        // Dependency names are matched without regard to case, unlike loader names and sides.
        QTest::newRow("required lower case") << "required" << DependencyType::REQUIRED;
        QTest::newRow("embedded lower case") << "embedded" << DependencyType::EMBEDDED;
        QTest::newRow("mixed case") << "InCluDe" << DependencyType::INCLUDE;
        QTest::newRow("tool") << "TOOL" << DependencyType::TOOL;
        QTest::newRow("none of the seven") << "needed" << DependencyType::UNKNOWN;
        QTest::newRow("empty") << "" << DependencyType::UNKNOWN;
    }
    void dependencyTypes()
    {
        QFETCH(QString, text);
        QFETCH(DependencyType, type);
        QCOMPARE(DependencyTypeUtils::fromString(text), type);
    }

    void dependencyTypeTexts()
    {
        // The names stand in enum order, as the loop index is cast straight to DependencyType:
        // index 3 must be EMBEDDED. An enumerator inserted in the middle shifts the later ones and
        // fails the comparison.
        const QStringList names{"REQUIRED", "OPTIONAL", "INCOMPATIBLE", "EMBEDDED", "TOOL", "INCLUDE", "UNKNOWN"};
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(DependencyTypeUtils::toString(DependencyType(i)), names.at(i));
            QCOMPARE(DependencyTypeUtils::fromString(names.at(i)), DependencyType(i));
        }
        // An out-of-range value is written as "UNKNOWN", where Side would give empty text.
        QCOMPARE(DependencyTypeUtils::toString(DependencyType(40)), QString("UNKNOWN"));
    }

    void releaseTypes()
    {
        QCOMPARE(IndexedVersionType::fromString("release"), IndexedVersionType(IndexedVersionType::Release));
        QCOMPARE(IndexedVersionType::fromString("beta"), IndexedVersionType(IndexedVersionType::Beta));
        QCOMPARE(IndexedVersionType::fromString("alpha"), IndexedVersionType(IndexedVersionType::Alpha));
        // Release types are case sensitive, so the capital letter alone turns this into Unknown.
        QCOMPARE(IndexedVersionType::fromString("Release"), IndexedVersionType(IndexedVersionType::Unknown));
        QCOMPARE(IndexedVersionType(IndexedVersionType::Beta).toString(), QString("beta"));
        // A default-constructed type and the out-of-range value 7 both print as "unknown".
        QCOMPARE(IndexedVersionType().toString(), QString("unknown"));
        QCOMPARE(IndexedVersionType(IndexedVersionType::VersionType(7)).toString(), QString("unknown"));
    }

    void providers()
    {
        QCOMPARE(QString(ProviderCapabilities::name(ResourceProvider::MODRINTH)), QString("modrinth"));
        QCOMPARE(QString(ProviderCapabilities::name(ResourceProvider::FLAME)), QString("curseforge"));
        // No platform is registered under 5, so this exercises the fallback of each helper: a null
        // pointer, an empty string and an empty list.
        QVERIFY(ProviderCapabilities::name(ResourceProvider(5)) == nullptr);
        QCOMPARE(ProviderCapabilities::readableName(ResourceProvider::FLAME), QString("CurseForge"));
        QCOMPARE(ProviderCapabilities::readableName(ResourceProvider(5)), QString());
        // The lists are compared element by element, so the order of the hash types is fixed as
        // well as their names.
        QCOMPARE(ProviderCapabilities::hashType(ResourceProvider::MODRINTH), (QStringList{"sha512", "sha1"}));
        QCOMPARE(ProviderCapabilities::hashType(ResourceProvider::FLAME), (QStringList{"sha1", "md5", "murmur2"}));
        QVERIFY(ProviderCapabilities::hashType(ResourceProvider(5)).isEmpty());
    }

    void providerTravelsAsOneByte()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << ResourceProvider::FLAME;
        // The stream holds exactly one byte, the value 1 for FLAME. A wider type or another number
        // would change the serialized form.
        QCOMPARE(bytes, QByteArray(1, '\x01'));
        QDataStream in(bytes);
        // Starts from the other provider, so a read that leaves the variable untouched fails the
        // comparison.
        ResourceProvider read = ResourceProvider::MODRINTH;
        in >> read;
        QCOMPARE(read, ResourceProvider::FLAME);
    }

    void projectPages()
    {
        // The number becomes the last path segment, "/projects/238222", while Modrinth ids go
        // behind "/mod/".
        QCOMPARE(getMetaURL(ResourceProvider::FLAME, 238222), BuildConfig.curseForgeSiteUrl + "/projects/238222");
        QCOMPARE(getMetaURL(ResourceProvider::MODRINTH, QString("AANobbMI")),
                 BuildConfig.modrinthSiteUrl + "/mod/AANobbMI");
        // An id is one path segment, whatever it holds.
        QCOMPARE(getMetaURL(ResourceProvider::MODRINTH, QString("../x")), BuildConfig.modrinthSiteUrl + "/mod/..%2Fx");
    }

    void versionLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        // The label is the name, " for " and the first game version, a dash, the number, then the
        // type in brackets. The number is printed because the name lacks it as a whole: "Sodium
        // 0.5.3" contains "0.5.3" but not "mc1.20.1-0.5.3".
        QTest::newRow("all parts") << "Sodium 0.5.3"
                                   << "mc1.20.1-0.5.3" << QStringList{"1.20.1", "1.20"}
                                   << int(IndexedVersionType::Release)
                                   << QString("Sodium 0.5.3 for 1.20.1 — mc1.20.1-0.5.3 [release]");
        // The name already contains the number, so the number is dropped, but the dash and its
        // trailing blank stay. Type Unknown adds no brackets.
        QTest::newRow("number in name, no type")
            << "0.5.3"
            << "0.5.3" << QStringList{"1.20.1"} << int(IndexedVersionType::Unknown) << QString("0.5.3 for 1.20.1 — ");
        QTest::newRow("no game versions")
            << "Name"
            << "1.0" << QStringList{} << int(IndexedVersionType::Beta) << QString("Name — 1.0 [beta]");
        // The name contains "1.20", the second entry, and that is enough to suppress the " for "
        // part; otherwise the label would say "for 1.19".
        QTest::newRow("a named game version hides the others")
            << "Mod for 1.20"
            << "2.0" << QStringList{"1.19", "1.20"} << int(IndexedVersionType::Alpha)
            << QString("Mod for 1.20 — 2.0 [alpha]");
        // "V1" does not count as containing "v1", so the number is repeated behind the dash.
        QTest::newRow("number case matters")
            << "Mod V1"
            << "v1" << QStringList{} << int(IndexedVersionType::Unknown) << QString("Mod V1 — v1");
    }
    void versionLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QStringList, games);
        QFETCH(int, type);
        QFETCH(QString, label);
        const auto version = labelled(name, number, games, IndexedVersionType::VersionType(type));
        QCOMPARE(version.getVersionDisplayString(), label);
    }

    void freshRecords()
    {
        const IndexedPack pack;
        // A new pack counts as having its extra data but not its versions, so code that still has
        // extra data to fetch must clear the first flag itself.
        QVERIFY(pack.extraDataLoaded);
        QVERIFY(!pack.versionsLoaded);
        QVERIFY(pack.projectId.isNull());
        QCOMPARE(pack.provider, ResourceProvider::MODRINTH);
        // The default is NoSide, which differs from the Both that empty text is read as.
        QCOMPARE(pack.side, Side::NoSide);
        const IndexedVersion version;
        QVERIFY(version.preferred);
        QVERIFY(!version.selected);
        QVERIFY(!version.fileId.isValid());
        QCOMPARE(version.releaseType, IndexedVersionType(IndexedVersionType::Unknown));
    }

    void recordsTravelInVariants()
    {
        auto pack = std::make_shared<IndexedPack>();
        pack->name = "Shared";
        const QVariant packVariant = QVariant::fromValue(pack);
        // Comparing addresses shows that the variant shares the pack instead of copying it. The
        // version below travels by value, so its content is compared.
        QCOMPARE(packVariant.value<IndexedPack::Ptr>().get(), pack.get());
        IndexedVersion version;
        version.fileId = QString("v1");
        QCOMPARE(QVariant::fromValue(version).value<IndexedVersion>().fileId.toString(), QString("v1"));
        const std::optional<ModLoaderTypes> loaders = Fabric | Quilt;
        QVERIFY(QVariant::fromValue(loaders).value<std::optional<ModLoaderTypes>>() == loaders);
    }

    void resourceTypeNames_data()
    {
        QTest::addColumn<ResourceType>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("mod") << ResourceType::Mod << "mod";
        QTest::newRow("resource pack") << ResourceType::ResourcePack << "resource pack";
        QTest::newRow("shader pack") << ResourceType::ShaderPack << "shader pack";
        QTest::newRow("data pack") << ResourceType::DataPack << "data pack";
        QTest::newRow("world save") << ResourceType::WorldSave << "world save";
        QTest::newRow("texture pack") << ResourceType::TexturePack << "texture pack";
        QTest::newRow("unknown") << ResourceType::Unknown << "unknown";
        // Modpack is a valid enumerator without a display name, whereas Unknown does have one.
        QTest::newRow("modpack has none") << ResourceType::Modpack << "";
    }
    void resourceTypeNames()
    {
        QFETCH(ResourceType, type);
        QFETCH(QString, name);
        QCOMPARE(ResourceTypeUtils::getName(type), name);
    }

    void resourceTypeNamesFollowTheTranslation()
    {
        // The translator answers for one text, so "data pack" keeps its source wording while
        // "world save" changes.
        OneTextTranslator translator("world save", "sauvegarde");
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(ResourceTypeUtils::getName(ResourceType::WorldSave), QString("sauvegarde"));
        QCOMPARE(ResourceTypeUtils::getName(ResourceType::DataPack), QString("data pack"));
        // The last comparison needs the translator gone. It shows that names are looked up at each
        // call and not remembered from the first one.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(ResourceTypeUtils::getName(ResourceType::WorldSave), QString("world save"));
    }

    void importableKinds()
    {
        // A set makes the comparison independent of the order of VALID_RESOURCES. The values 3 and
        // 6 are missing from the expected set, as is 8, which is Unknown.
        std::set<int> values;
        for (const ResourceType type : ResourceTypeUtils::VALID_RESOURCES)
            values.insert(int(type));
        QVERIFY(values == (std::set<int>{0, 1, 2, 4, 5, 7}));
        QCOMPARE(int(ResourceType::TexturePack), 7);
        QCOMPARE(int(ResourceType::Unknown), 8);
    }
};

QUILL_TEST(ModIndexTest)
#include "ModIndexTest.moc"
