/*
 * Checks the addresses that the Modrinth client builds and the conversions around them. Small
 * helpers make search, version and dependency arguments, the client turns them into text, and
 * Address takes that text apart again into path, ordered keys and decoded values, so that tests
 * compare meaning and not spelling. Where no address may be made, the tests look for an empty
 * optional. The rest covers loader names, sort orders, replies with hits and categories, game
 * version notation, and the rule that ids and digests cannot change where a request goes.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/NetContext.h"

using namespace ModPlatform;

namespace {
// An address as the client sends it: its path below the base and its query values, fully decoded.
struct Address
{
    // The base path is dropped by its length, without comparing it, so path has a meaning for
    // addresses built on the same base.
    explicit Address(const QString& text)
    {
        const QUrl url(text, QUrl::TolerantMode);
        // A context that registers no address: the production one.
        const Net::Context net;
        const QString base = QUrl(Modrinth::apiBaseUrl(net)).path();
        // Kept encoded so that a slash inside an id stays visible as %2F; decoded, one segment
        // would look like two.
        path = url.path(QUrl::FullyEncoded).mid(base.size());
        sameOrigin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery) ==
                     QUrl(Modrinth::apiBaseUrl(net)).adjusted(QUrl::RemovePath | QUrl::RemoveQuery);
        const QUrlQuery query(url);
        // keys keeps the order and any repeated key, while values holds the last value for each.
        // Comparing keys therefore also catches a key sent twice.
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            keys.append(key);
            values.insert(key, value);
        }
    }
    // A missing key, invalid JSON and JSON that is not an array all give an empty array, so tests
    // compare keys as well to tell absent from empty.
    QJsonValue json(const QString& key) const { return QJsonDocument::fromJson(values.value(key).toUtf8()).array(); }

    QString path;
    bool sameOrigin = false;
    QStringList keys;
    QHash<QString, QString> values;
};

// Builds expected facets. In a Modrinth search the entries of an inner array are alternatives and
// the outer groups must all hold, so the nesting matters as much as the names.
QJsonArray groups(const QList<QStringList>& entries)
{
    QJsonArray array;
    for (const QStringList& group : entries)
        array.append(QJsonArray::fromStringList(group));
    return array;
}

// The name fills both text fields, but it is the one sent in the address; the index 0 plays no
// part.
ResourceAPI::SortingMethod sortBy(const QString& name)
{
    return {0, name, name};
}

std::vector<Version> versions(const QStringList& names)
{
    std::vector<Version> result;
    for (const QString& name : names)
        result.emplace_back(name);
    return result;
}

// Each call makes a pack of its own, so rows do not share one. Game versions, loaders and
// changelog keep their defaults, which is the "nothing given" case below.
ResourceAPI::VersionSearchArgs versionArgs(const QString& projectId)
{
    ResourceAPI::VersionSearchArgs args;
    args.pack = std::make_shared<IndexedPack>();
    args.pack->projectId = projectId;
    return args;
}

// Game version and loader are fixed, while either id may be empty: a version id asks for that
// version, and without one the project's versions are listed.
ResourceAPI::DependencySearchArgs dependencyArgs(const QString& projectId, const QString& versionId)
{
    ResourceAPI::DependencySearchArgs args;
    args.dependency.projectId = projectId;
    args.dependency.versionId = versionId;
    args.mcVersion = Version("1.20.1");
    args.loader = Forge;
    return args;
}
}  // namespace

class ModrinthAPITest : public QObject
{
    Q_OBJECT

    // Registers no Modrinth address, so the client builds on the production one.
    const Net::Context m_net;

private Q_SLOTS:
    // The groups stand in the order the client writes them: loaders, versions, client side, server
    // side, categories, open source, project type. That order is compared, so moving a group in
    // the client means changing these rows.
    void searchAddress_data()
    {
        QTest::addColumn<ResourceAPI::SearchArgs>("args");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QJsonArray>("facets");
        {
            ResourceAPI::SearchArgs args;
            args.type = ResourceType::Mod;
            args.offset = 25;
            args.search = "storage";
            args.sorting = sortBy("downloads");
            args.loaders = Fabric | Quilt;
            args.versions = versions({"1.20.1"});
            // A client mod has to run on the client and must not be needed on the server: the
            // first group accepts required or optional, the second optional or unsupported.
            args.side = Side::Client;
            args.categoryIds = QStringList{"utility"};
            args.openSource = true;
            QTest::newRow("every filter") << args << QStringList{"offset", "limit", "query", "index", "facets"}
                                          << groups({{"categories:fabric", "categories:quilt"},
                                                     {"versions:1.20.1"},
                                                     {"client_side:required", "client_side:optional"},
                                                     {"server_side:optional", "server_side:unsupported"},
                                                     {"categories:utility"},
                                                     {"open_source:true"},
                                                     {"project_type:mod"}});
        }
        {
            ResourceAPI::SearchArgs args;
            // offset and limit are sent even when nothing is chosen, and the project type is the
            // one group that remains.
            args.type = ResourceType::Modpack;
            QTest::newRow("nothing but the kind")
                << args << QStringList{"offset", "limit", "facets"} << groups({{"project_type:modpack"}});
        }
        {
            ResourceAPI::SearchArgs args;
            args.side = Side::Both;
            // LiteLoader is written first and still comes out second, because combined flags have
            // no order of their own. No type is set here, and the default gives project_type:mod.
            args.loaders = LiteLoader | Fabric;
            QTest::newRow("both sides, loaders in table order")
                << args << QStringList{"offset", "limit", "facets"}
                << groups({{"categories:fabric", "categories:liteloader"},
                           {"client_side:required"},
                           {"server_side:required"},
                           {"project_type:mod"}});
        }
        {
            ResourceAPI::SearchArgs args;
            // Filters that are set but empty must act like unset ones; an empty inner array would
            // be a group with no alternative to match.
            args.side = Side::NoSide;
            args.loaders = ModLoaderTypes();
            args.versions = std::vector<Version>{};
            args.categoryIds = QStringList{};
            args.type = ResourceType::ShaderPack;
            QTest::newRow("empty filters give no groups")
                << args << QStringList{"offset", "limit", "facets"} << groups({{"project_type:shader"}});
        }
        {
            ResourceAPI::SearchArgs args;
            // Cauldron has no Modrinth name and is left out, but Forge remains and the search goes
            // on. The launcher's "1.14 Pre-Release 1" is sent as "1.14-pre1".
            args.loaders = Cauldron | Forge;
            args.versions = versions({"1.14 Pre-Release 1"});
            QTest::newRow("cauldron dropped, pre-release renamed")
                << args << QStringList{"offset", "limit", "facets"}
                << groups({{"categories:forge"}, {"versions:1.14-pre1"}, {"project_type:mod"}});
        }
        {
            ResourceAPI::SearchArgs args;
            // Pasted in without escaping, this text would close its string and its group and open
            // a second group. It has to come back as one string in one group.
            args.categoryIds = QStringList{"a\"],[\"b"};
            QTest::newRow("a quote in a category stays inside its string")
                << args << QStringList{"offset", "limit", "facets"}
                << groups({{"categories:a\"],[\"b"}, {"project_type:mod"}});
        }
    }
    void searchAddress()
    {
        QFETCH(ResourceAPI::SearchArgs, args);
        QFETCH(QStringList, keys);
        QFETCH(QJsonArray, facets);
        ModrinthAPI api(m_net);
        const std::optional<QString> text = api.getSearchURL(args);
        QVERIFY(text);
        const Address address(*text);
        QVERIFY(address.sameOrigin);
        QCOMPARE(address.path, QString("/search"));
        QCOMPARE(address.keys, keys);
        QCOMPARE(address.values.value("offset"), QString::number(args.offset));
        // No argument sets the page size, so it is the same for each row.
        QCOMPARE(address.values.value("limit"), QString("25"));
        if (args.search)
            QCOMPARE(address.values.value("query"), *args.search);
        if (args.sorting)
            QCOMPARE(address.values.value("index"), args.sorting->name);
        QCOMPARE(address.json("facets"), QJsonValue(facets));
        // The check above compares parsed JSON; this one holds createFacets to the exact compact
        // text, before it is encoded for an address.
        QCOMPARE(api.createFacets(args), QString::fromUtf8(QJsonDocument(facets).toJson(QJsonDocument::Compact)));
    }

    // Characters with a meaning in an address must survive the way there and back. Unencoded, the
    // "&" in "a&b #1" would start a new key and the "#" would cut off what follows, facets
    // included.
    void searchTextIsOneValue_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("delimiters") << "a&b #1";
        // If the percent sign were not encoded itself, "%41" would come back as "A".
        QTest::newRow("escapes and plus") << "%41 + x=y";
        // An empty search text still counts as given, so the query key is sent with an empty
        // value.
        QTest::newRow("empty") << "";
        QTest::newRow("unicode") << "épée ✓";
    }
    void searchTextIsOneValue()
    {
        QFETCH(QString, search);
        ResourceAPI::SearchArgs args;
        args.search = search;
        const std::optional<QString> text = ModrinthAPI(m_net).getSearchURL(args);
        QVERIFY(text);
        const Address address(*text);
        QCOMPARE(address.keys, (QStringList{"offset", "limit", "query", "facets"}));
        QCOMPARE(address.values.value("query"), search);
    }

    void unsupportedLoadersGiveNoAddress()
    {
        ResourceAPI::SearchArgs args;
        // Cauldron alone leaves no loader name to filter by. The client makes no address and logs
        // the reason, instead of searching without the filter.
        args.loaders = ModLoaderTypes(Cauldron);
        LogCapture log;
        QVERIFY(!ModrinthAPI(m_net).getSearchURL(args));
        QVERIFY(log.contains("Modrinth - or our interface - does not support any the provided mod loaders!"));
    }

    // A kind without a Modrinth project type still gets an address, with nothing after
    // "project_type:"; the log line is what reports it. Unsupported loaders, in contrast, give no
    // address.
    void kindsWithoutProjectType()
    {
        for (const ResourceType type : {ResourceType::WorldSave, ResourceType::TexturePack, ResourceType::Unknown}) {
            ResourceAPI::SearchArgs args;
            args.type = type;
            // A new capture for each kind, so that the message of the previous round cannot
            // satisfy the check.
            LogCapture log;
            const std::optional<QString> text = ModrinthAPI(m_net).getSearchURL(args);
            QVERIFY(text);
            QCOMPARE(Address(*text).json("facets"), QJsonValue(groups({{"project_type:"}})));
            QVERIFY(log.contains("Invalid resource type for Modrinth API!"));
        }
    }

    // A set is valid as soon as one of its flags has a name: Cauldron with Forge passes through
    // Forge. The names follow a fixed table, whatever the order of the flags.
    void loaderNamesAndValidity_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("valid");
        QTest::newRow("cauldron alone") << int(Cauldron) << QStringList{} << false;
        QTest::newRow("cauldron and forge") << int(Cauldron | Forge) << QStringList{"forge"} << true;
        // No flags are not valid either, yet a search with an empty loader set gets its address
        // above, so an empty set has to be told apart before validity is asked.
        QTest::newRow("none") << 0 << QStringList{} << false;
        QTest::newRow("liteloader after quilt")
            << int(LiteLoader | Quilt | NeoForge) << QStringList{"neoforge", "quilt", "liteloader"} << true;
        QTest::newRow("datapack and the babric family")
            << int(DataPack | Babric | BTA | LegacyFabric | Ornithe | Rift)
            << QStringList{"datapack", "babric", "bta-babric", "legacy-fabric", "ornithe", "rift"} << true;
    }
    void loaderNamesAndValidity()
    {
        QFETCH(int, flags);
        QFETCH(QStringList, names);
        QFETCH(bool, valid);
        const auto types = ModLoaderTypes::fromInt(flags);
        QCOMPARE(ModrinthAPI::getModLoaderStrings(types), names);
        QCOMPARE(ModrinthAPI::validateModLoaders(types), valid);
    }

    void sortOrders()
    {
        const QList<ResourceAPI::SortingMethod> methods = ModrinthAPI(m_net).getSortingMethods();
        QStringList names, labels;
        for (int i = 0; i < methods.size(); ++i) {
            // Indexes count from 1 in list order, so an entry inserted in the middle renumbers
            // those after it.
            QCOMPARE(methods.at(i).index, i + 1);
            names.append(methods.at(i).name);
            labels.append(methods.at(i).readableName);
        }
        QCOMPARE(names, (QStringList{"relevance", "downloads", "follows", "newest", "updated"}));
        QCOMPARE(labels.first(), QString("Sort by Relevance"));
        QCOMPARE(labels.last(), QString("Sort by Last Updated"));
    }

    // Anything but an object with a hits array reads as no hits and does not throw. The array
    // document gives 0 although its element has hits, since only the top level is looked at.
    void searchHitsArray_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("hits");
        QTest::newRow("two hits") << QByteArray(R"({"hits":[{},{}]})") << 2;
        QTest::newRow("no hits member") << QByteArray(R"({"total_hits":0})") << 0;
        QTest::newRow("array document") << QByteArray(R"([{"hits":[1]}])") << 0;
        QTest::newRow("hits a number") << QByteArray(R"({"hits":3})") << 0;
    }
    void searchHitsArray()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, hits);
        QJsonDocument document = QJsonDocument::fromJson(reply);
        QCOMPARE(ModrinthAPI(m_net).documentToArray(document).size(), hits);
    }

    void categories_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("names");
        const QByteArray three =
            R"([{"name":"adventure","project_type":"mod"},{"name":"blocks","project_type":"resourcepack"},)"
            R"({"name":"utility","project_type":"mod"}])";
        QTest::newRow("mods in reply order") << three << "mod" << QStringList{"adventure", "utility"};
        QTest::newRow("other project type") << three << "resourcepack" << QStringList{"blocks"};
        QTest::newRow("type case matters")
            << QByteArray(R"([{"name":"a","project_type":"Mod"}])") << "mod" << QStringList{};
        // The nameless element is a shader, not the type asked for, and still ends the reading, so
        // the name is required before the type can rule an element out. "a" was read before it and
        // is kept; "c" is lost.
        QTest::newRow("nameless element ends the reading")
            << QByteArray(
                   R"([{"name":"a","project_type":"mod"},{"project_type":"shader"},{"name":"c","project_type":"mod"}])")
            << "mod" << QStringList{"a"};
        QTest::newRow("not an array") << QByteArray(R"({"name":"a"})") << "mod" << QStringList{};
        // A reply that cannot be parsed gives an empty list, not an exception.
        QTest::newRow("not json") << QByteArray("<html>") << "mod" << QStringList{};
    }
    void categories()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, type);
        QFETCH(QStringList, names);
        QStringList read;
        for (const Category& category : ModrinthAPI::loadCategories(reply, type)) {
            // Category objects have no separate id here; the name serves as both.
            QCOMPARE(category.id, category.name);
            read.append(category.name);
        }
        QCOMPARE(read, names);
    }

    // These pairs must convert in both directions without loss. Besides the pre-release wording,
    // the space in "1.16 rc1" becomes a hyphen and turns back into a space.
    void gameVersionNotation_data()
    {
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("modrinth");
        QTest::newRow("release") << "1.20.1"
                                 << "1.20.1";
        QTest::newRow("pre-release") << "1.14.4 Pre-Release 2"
                                     << "1.14.4-pre2";
        QTest::newRow("other spaces") << "1.16 rc1"
                                      << "1.16-rc1";
        QTest::newRow("snapshot") << "23w13a"
                                  << "23w13a";
    }
    void gameVersionNotation()
    {
        QFETCH(QString, launcher);
        QFETCH(QString, modrinth);
        QCOMPARE(ResourceAPI::mapMCVersionToModrinth(Version(launcher)), modrinth);
        QCOMPARE(ModrinthAPI::mapMCVersionFromModrinth(modrinth), launcher);
    }

    // Only the way from Modrinth is checked here. "-pre" becomes " Pre-Release " and other hyphens
    // become spaces.
    void gameVersionsFromModrinth_data()
    {
        QTest::addColumn<QString>("modrinth");
        QTest::addColumn<QString>("launcher");
        QTest::newRow("pre") << "1.19-pre1"
                             << "1.19 Pre-Release 1";
        // The match is case-sensitive: "-Pre" is not the pre-release mark, and just its hyphen
        // changes.
        QTest::newRow("capital pre is no pre-release") << "1.RV-Pre1"
                                                       << "1.RV Pre1";
        // Text already in launcher notation is changed too, as its hyphen becomes a space.
        // Converting twice is therefore not the same as converting once.
        QTest::newRow("launcher notation") << "1.14 Pre-Release 5"
                                           << "1.14 Pre Release 5";
        // The replacement for "-pre" ends in a space and the second hyphen becomes another, hence
        // two spaces before the x.
        QTest::newRow("hyphen after pre") << "1.0-pre-x"
                                          << "1.0 Pre-Release  x";
        QTest::newRow("empty") << ""
                               << "";
    }
    void gameVersionsFromModrinth()
    {
        QFETCH(QString, modrinth);
        QFETCH(QString, launcher);
        QCOMPARE(ModrinthAPI::mapMCVersionFromModrinth(modrinth), launcher);
    }

    void gameVersionsString()
    {
        // Each version is quoted and joined by commas, without brackets around the list; an empty
        // list gives an empty text.
        QCOMPARE(ResourceAPI::getGameVersionsString(versions({"1.20.1", "1.20"})), QString(R"("1.20.1","1.20")"));
        QCOMPARE(ResourceAPI::getGameVersionsString({}), QString());
    }

    void projectAndBulkAddresses()
    {
        ModrinthAPI api(m_net);
        QCOMPARE(Address(*api.getInfoURL("AANobbMI")).path, QString("/project/AANobbMI"));
        const Address two(api.getMultipleModInfoURL({"p1", "p2"}));
        QCOMPARE(two.path, QString("/projects"));
        QCOMPARE(two.json("ids"), QJsonValue(QJsonArray{"p1", "p2"}));
        QCOMPARE(Address(api.getMultipleModInfoURL({"p1"})).json("ids"), QJsonValue(QJsonArray{"p1"}));
        // No ids still give an array with one empty string, not an empty array.
        QCOMPARE(Address(api.getMultipleModInfoURL({})).json("ids"), QJsonValue(QJsonArray{""}));
    }

    // An id becomes one path segment; one that could name another place makes no address.
    void idsStayOneSegment_data()
    {
        // An empty segment marks a row for which no address may be made.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::newRow("plain") << "p1"
                               << "p1";
        // Encoded, the slash is part of the id. Left as it is, "/project/../search" would lead to
        // /search.
        QTest::newRow("slash") << "../search"
                               << "..%2Fsearch";
        QTest::newRow("query") << "x?ids=1"
                               << "x%3Fids%3D1";
        QTest::newRow("fragment and space") << "a b#c"
                                            << "a%20b%23c";
        QTest::newRow("empty") << ""
                               << "";
        // Encoding does not change dots, so "." and ".." would remain steps in the path; they are
        // refused instead.
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
    }
    void idsStayOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        ModrinthAPI api(m_net);
        const std::optional<QString> info = api.getInfoURL(id);
        const std::optional<QString> versionsAddress = api.getVersionsURL(versionArgs(id));
        const std::optional<QString> byProject = api.getDependencyURL(dependencyArgs(id, QString()));
        // The project id beside it is a plain one, so a refusal here comes from the version id.
        const std::optional<QString> byVersion = api.getDependencyURL(dependencyArgs("p1", id));
        if (segment.isEmpty()) {
            // For "." and ".." the version id is refused as well, with no falling back to project
            // p1.
            QVERIFY(!info && !versionsAddress && !byProject);
            // An empty version id asks by project instead.
            QCOMPARE(bool(byVersion), id.isEmpty());
            return;
        }
        QCOMPARE(Address(*info).path, "/project/" + segment);
        QCOMPARE(Address(*versionsAddress).path, "/project/" + segment + "/version");
        QCOMPARE(Address(*byProject).path, "/project/" + segment + "/version");
        QCOMPARE(Address(*byVersion).path, "/version/" + segment);
    }

    void versionsAddress_data()
    {
        QTest::addColumn<ResourceAPI::VersionSearchArgs>("args");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QJsonArray>("gameVersions");
        QTest::addColumn<QJsonArray>("loaders");
        QTest::addColumn<QString>("changelog");
        {
            auto args = versionArgs("p1");
            QTest::newRow("nothing given")
                << args << QStringList{"include_changelog"} << QJsonArray() << QJsonArray() << "false";
        }
        {
            auto args = versionArgs("p1");
            args.mcVersions = versions({"1.20.1", "1.20"});
            args.loaders = Fabric | Quilt;
            args.includeChangelog = true;
            QTest::newRow("versions and loaders")
                << args << QStringList{"game_versions", "loaders", "include_changelog"} << QJsonArray{"1.20.1", "1.20"}
                << QJsonArray{"fabric", "quilt"} << "true";
        }
        {
            auto args = versionArgs("p1");
            args.mcVersions = versions({"1.14 Pre-Release 5"});
            // A search gives no address for this loader set, but a version listing does: its
            // loaders value holds one empty string.
            args.loaders = ModLoaderTypes(Cauldron);
            QTest::newRow("pre-release and a loader without name")
                << args << QStringList{"game_versions", "loaders", "include_changelog"} << QJsonArray{"1.14-pre5"}
                << QJsonArray{""} << "false";
        }
        {
            auto args = versionArgs("p1");
            // A list that is given but empty keeps its key and sends an empty array, whereas in a
            // search it leaves no group.
            args.mcVersions = std::vector<Version>{};
            QTest::newRow("given but empty versions")
                << args << QStringList{"game_versions", "include_changelog"} << QJsonArray() << QJsonArray() << "false";
        }
    }
    void versionsAddress()
    {
        QFETCH(ResourceAPI::VersionSearchArgs, args);
        QFETCH(QStringList, keys);
        QFETCH(QJsonArray, gameVersions);
        QFETCH(QJsonArray, loaders);
        QFETCH(QString, changelog);
        const Address address(*ModrinthAPI(m_net).getVersionsURL(args));
        QCOMPARE(address.path, QString("/project/p1/version"));
        QCOMPARE(address.keys, keys);
        // A missing key would read as an empty array, so the value is compared just where the key
        // is expected.
        if (keys.contains("game_versions"))
            QCOMPARE(address.json("game_versions"), QJsonValue(gameVersions));
        if (keys.contains("loaders"))
            QCOMPARE(address.json("loaders"), QJsonValue(loaders));
        QCOMPARE(address.values.value("include_changelog"), changelog);
    }

    void dependencyAddress()
    {
        ModrinthAPI api(m_net);
        auto named = dependencyArgs("p2", "ver1");
        // Changelog, game version and loader are all set, yet an exact version id leaves nothing
        // to filter, and the address has no query.
        named.includeChangelog = true;
        const Address exact(*api.getDependencyURL(named));
        QCOMPARE(exact.path, QString("/version/ver1"));
        QVERIFY(exact.keys.isEmpty());

        // Without a version id the project's versions are listed, and the single game version and
        // loader are sent as arrays of one entry.
        const Address byProject(*api.getDependencyURL(dependencyArgs("p2", QString())));
        QCOMPARE(byProject.path, QString("/project/p2/version"));
        QCOMPARE(byProject.keys, (QStringList{"game_versions", "loaders", "include_changelog"}));
        QCOMPARE(byProject.json("game_versions"), QJsonValue(QJsonArray{"1.20.1"}));
        QCOMPARE(byProject.json("loaders"), QJsonValue(QJsonArray{"forge"}));
        QCOMPARE(byProject.values.value("include_changelog"), QString("false"));

        auto nameless = dependencyArgs("p2", QString());
        nameless.loader = ModLoaderTypes(Cauldron);
        QCOMPARE(Address(*api.getDependencyURL(nameless)).json("loaders"), QJsonValue(QJsonArray{""}));
    }

    // Only the characters count, not the length: "ABCDEF" passes although a sha1 digest has 40
    // digits.
    void digestsMustBeHex_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<bool>("hex");
        QTest::newRow("lower") << "0123456789abcdef" << true;
        QTest::newRow("upper") << "ABCDEF" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("path") << "../project/x" << false;
        QTest::newRow("query") << "ab?algorithm=md5" << false;
        // Unicode counts this character as a digit, but it is not one of 0 to 9, so a general
        // digit test would let it through.
        QTest::newRow("full-width digit") << QString::fromUtf8("ab\xef\xbc\x91") << false;
    }
    void digestsMustBeHex()
    {
        QFETCH(QString, hash);
        QFETCH(bool, hex);
        QCOMPARE(ModrinthAPI::isHexDigest(hash), hex);
        NetTestFixture fixture;
        ModrinthAPI api(m_net);
        LogCapture log;
        // The first half of each returned pair is set for a hex digest and empty otherwise.
        QCOMPARE(bool(api.currentVersion(hash, "sha1").first), hex);
        // "ab" is valid, so this shows that one bad digest refuses the whole list and is not just
        // left out.
        QCOMPARE(bool(api.currentVersions({"ab", hash}, "sha1").first), hex);
        QCOMPARE(bool(api.latestVersion(hash, "sha1", std::nullopt, std::nullopt).first), hex);
        QCOMPARE(bool(api.latestVersions({hash}, "sha1", std::nullopt, std::nullopt).first), hex);
    }
};

QUILL_TEST(ModrinthAPITest)
#include "ModrinthAPITest.moc"
