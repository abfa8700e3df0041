/*
 * Builds small JSON documents in code, merges them through parseVersionList, parseVersion and
 * parseIndex, and checks the resulting rows, roles, recommendation and signals. The helpers work
 * in both directions: listJson and needs turn plain entries into a document, rowIds and
 * recommendedId turn a list back into comparable strings. Each test makes its own list or index
 * and shares only the context. The reload tests keep a pointer from before the second parse, since
 * an entry has to stay the same object while its contents change.
 */
#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "TestRegistry.h"
#include "meta/Index.h"
#include "meta/JsonFormat.h"
#include "meta/MetaContext.h"
#include "meta/Version.h"
#include "meta/VersionList.h"
#include "net/NetContext.h"

namespace {
struct Entry
{
    QString id;
    QString type;
    QString time;
    bool recommended = false;
    QJsonArray requirements = {};
};

// Keeps the entries in the order given, so a test can hand them over unsorted and see what the
// list does with them. The uid is "pkg" whatever the list was built with; parentQueries parses
// such a document into a list made for "loader".
QJsonObject listJson(const QList<Entry>& entries, const QString& name = "Minecraft")
{
    QJsonArray versions;
    for (const Entry& entry : entries) {
        QJsonObject version{{"version", entry.id}, {"type", entry.type}, {"releaseTime", entry.time}};
        if (entry.recommended)
            version.insert("recommended", true);
        if (!entry.requirements.isEmpty())
            version.insert("requires", entry.requirements);
        versions.append(version);
    }
    QJsonObject file{{"formatVersion", 1}, {"uid", "pkg"}, {"versions", versions}};
    // An empty name leaves the key out. The reload test relies on this: a document without a name
    // resets the list's name instead of keeping the old one.
    if (!name.isEmpty())
        file.insert("name", name);
    return file;
}

// One requirement, in an array because "requires" holds a list. With equals empty and suggests
// "1.20" the object has no "equals" key, and the parent queries treat that differently from a
// fixed version.
QJsonArray needs(const QString& uid, const QString& equals, const QString& suggests = {})
{
    QJsonObject require{{"uid", uid}};
    if (!equals.isEmpty())
        require.insert("equals", equals);
    if (!suggests.isEmpty())
        require.insert("suggests", suggests);
    return {require};
}

QStringList rowIds(const Meta::VersionList& list)
{
    QStringList ids;
    for (int row = 0; row < list.count(); ++row)
        ids.append(list.at(row)->descriptor());
    return ids;
}

QString recommendedId(const Meta::VersionList& list)
{
    const BaseVersion::Ptr recommended = list.getRecommended();
    return recommended ? recommended->descriptor() : QString();
}
}  // namespace

// Lets addColumn and QFETCH carry the entries in a QVariant. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Entry>)

// Version lists and the package index as long-lived objects that reloads merge into.
class VersionListTest : public QObject
{
    Q_OBJECT

    // What every entity of these tests belongs to; nothing here fetches.
    Net::Context m_net;
    Meta::Context m_context{m_net};

private Q_SLOTS:
    void firstLoadSortsNewestFirstAndRecommendsTheNewestRelease()
    {
        Meta::VersionList list("pkg", m_context);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Meta::parseVersionList(listJson({{"1.0", "release", "2020-01-01T00:00:00Z"},
                                         {"1.2-pre", "snapshot", "2020-03-01T00:00:00Z"},
                                         {"1.1", "release", "2020-02-01T00:00:00Z"}}),
                               &list);
        QCOMPARE(rowIds(list), QStringList({"1.2-pre", "1.1", "1.0"}));
        QCOMPARE(recommendedId(list), QString("1.1"));
        QCOMPARE(list.name(), QString("Minecraft"));
        QCOMPARE(list.humanReadable(), QString("Minecraft"));
    }

    // No entry here is flagged as recommended. In the first row c is newer but no release, and a
    // and b share a time, so position decides and b, below a, wins. In the second there is no
    // release at all; sorted by time the rows run A, B, C, each with another type than the one
    // above, so the last change is at C.
    void recommendation_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("recommended");
        QTest::newRow("two newest releases tie: the later row wins")
            << QList<Entry>{{"a", "release", "2020-01-01T00:00:00Z"},
                            {"b", "release", "2020-01-01T00:00:00Z"},
                            {"c", "snapshot", "2021-01-01T00:00:00Z"}}
            << "b";
        QTest::newRow("no release, alternating types: the last type change wins")
            << QList<Entry>{{"A", "alpha", "2020-03-01T00:00:00Z"},
                            {"B", "beta", "2020-02-01T00:00:00Z"},
                            {"C", "snapshot", "2020-01-01T00:00:00Z"}}
            << "C";
    }
    void recommendation()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, recommended);
        Meta::VersionList list("pkg", m_context);
        Meta::parseVersionList(listJson(entries), &list);
        QCOMPARE(recommendedId(list), recommended);
    }

    // getVersion creates a row for an unknown id, while hasVersion only asks. The placeholders are
    // requested b first, and that order survives the parse: known rows stay where they are and new
    // entries go below them, newest first, which gives b, a, then d (April) before c (March).
    void reloadKeepsPlaceholdersAndDroppedEntries()
    {
        Meta::VersionList list("pkg", m_context);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        const Meta::Version::Ptr placeholderB = list.getVersion("b");
        const Meta::Version::Ptr placeholderA = list.getVersion("a");
        QCOMPARE(list.getVersion("a"), placeholderA);
        QCOMPARE(inserted.count(), 2);
        QVERIFY(!list.hasVersion("c"));

        Meta::parseVersionList(listJson({{"a", "release", "2020-01-01T00:00:00Z"},
                                         {"b", "snapshot", "2020-02-01T00:00:00Z"},
                                         {"c", "release", "2020-03-01T00:00:00Z", true},
                                         {"d", "release", "2020-04-01T00:00:00Z"}}),
                               &list);
        QCOMPARE(rowIds(list), QStringList({"b", "a", "d", "c"}));
        QCOMPARE(list.getVersion("b"), placeholderB);
        QCOMPARE(placeholderB->type(), QString("snapshot"));
        QCOMPARE(placeholderA->rawTime(), qint64(1577836800));
        // The flag on c is kept on the entry but does not decide the list's recommendation; d is
        // the newer release and wins.
        QCOMPARE(recommendedId(list), QString("d"));
        QVERIFY(list.getVersion("c")->isRecommended());

        // The server dropped "d": the entry stays.
        Meta::parseVersionList(listJson({{"a", "release", "2020-01-01T00:00:00Z"}}, QString()), &list);
        QCOMPARE(rowIds(list), QStringList({"b", "a", "d", "c"}));
        QCOMPARE(list.name(), QString());
    }

    // The entry is fetched before the second parse and read after it, so the change has to arrive
    // in the existing object. Only equals differs between the documents, 1.20 against 1.20.1, and
    // the signal comes once for it.
    void reloadTakesOverChangedRequirements()
    {
        Meta::VersionList list("pkg", m_context);
        Meta::parseVersionList(
            listJson({{"1", "release", "2020-01-01T00:00:00Z", false, needs("net.minecraft", "1.20")}}), &list);
        const Meta::Version::Ptr entry = list.getVersion("1");
        QSignalSpy requiresChanged(entry.get(), &Meta::Version::requiresChanged);
        Meta::parseVersionList(
            listJson({{"1", "release", "2020-01-01T00:00:00Z", false, needs("net.minecraft", "1.20.1")}}), &list);
        QCOMPARE(entry->requirements().begin()->equals, QString("1.20.1"));
        QCOMPARE(requiresChanged.count(), 1);
    }

    // A version file is parsed straight into an entry owned by the list. Its "recommended": false
    // has no effect, because that flag follows the list document, while its name is taken over.
    // The list reload then brings no name for the version and must not clear the one from the
    // file.
    void versionFileDoesNotChangeTheRecommendation()
    {
        Meta::VersionList list("pkg", m_context);
        Meta::parseVersionList(listJson({{"1", "release", "2020-01-01T00:00:00Z", true}}), &list);
        const Meta::Version::Ptr entry = list.getVersion("1");
        Meta::parseVersion(QJsonObject{{"formatVersion", 1},
                                       {"uid", "pkg"},
                                       {"version", "1"},
                                       {"releaseTime", "2020-01-01T00:00:00Z"},
                                       {"recommended", false},
                                       {"name", "Package"}},
                           entry.get());
        QVERIFY(entry->isRecommended());
        QCOMPARE(entry->name(), QString("Package"));
        // A later list reload keeps the component data.
        Meta::parseVersionList(listJson({{"1", "release", "2020-01-01T00:00:00Z", true}}), &list);
        QCOMPARE(entry->name(), QString("Package"));
    }

    // Entries 3 and 2 both need 1.20; 3 is newer, 2 is flagged. The recommended query wants the
    // flag and answers 2, the latest query goes by time and answers 3. No entry needs 1.21, so
    // that query gives null.
    void parentQueries()
    {
        Meta::VersionList list("loader", m_context);
        Meta::parseVersionList(
            listJson({{"3", "release", "2020-03-01T00:00:00Z", false, needs("net.minecraft", "1.20")},
                      {"2", "release", "2020-02-01T00:00:00Z", true, needs("net.minecraft", "1.20")},
                      {"1", "release", "2020-01-01T00:00:00Z", true, needs("net.minecraft", "1.19")},
                      {"s", "release", "2020-04-01T00:00:00Z", false, needs("net.minecraft", {}, "1.20")}}),
            &list);
        QCOMPARE(list.getRecommendedForParent("net.minecraft", "1.20")->version(), QString("2"));
        QCOMPARE(list.getLatestForParent("net.minecraft", "1.20")->version(), QString("3"));
        QVERIFY(!list.getRecommendedForParent("net.minecraft", "1.21"));
        // Only "suggests": matches an empty parent version alone.
        QCOMPARE(list.getLatestForParent("net.minecraft", "")->version(), QString("s"));

        // An external recommendation shows in the model but not in the parent query.
        list.addExternalRecommends({"3"});
        // Looked up by id because the list sorts itself on load: s comes first with its April
        // time, so 3 is in row 1 and not in row 0, where the document had it.
        const int row = rowIds(list).indexOf("3");
        QVERIFY(list.data(list.index(row), BaseVersionList::RecommendedRole).toBool());
        QCOMPARE(list.getRecommendedForParent("net.minecraft", "1.20")->version(), QString("2"));
        list.clearExternalRecommends();
        QVERIFY(!list.data(list.index(row), BaseVersionList::RecommendedRole).toBool());
    }

    // Each row names an id, a role and the value expected. An invalid QVariant() means the role
    // has no value, which is not the same as an empty string. java17 and Java17 are two separate
    // entries, so ids are matched with case, and of the two only the lower-case one is rewritten,
    // to "Java 17".
    void roles_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("parent version") << "1" << int(BaseVersionList::ParentVersionRole) << QVariant("1.20");
        QTest::newRow("no parent") << "java17" << int(BaseVersionList::ParentVersionRole) << QVariant();
        QTest::newRow("java major") << "java17" << int(BaseVersionList::JavaMajorRole) << QVariant("Java 17");
        QTest::newRow("Java17 unchanged") << "Java17" << int(BaseVersionList::JavaMajorRole) << QVariant("Java17");
        QTest::newRow("jre8 unchanged") << "jre8" << int(BaseVersionList::JavaMajorRole) << QVariant("jre8");
        QTest::newRow("sort is seconds") << "1" << int(BaseVersionList::SortRole) << QVariant(qint64(1577836800));
        QTest::newRow("uid") << "1" << int(Meta::VersionList::UidRole) << QVariant("pkg");
        QTest::newRow("latest never set") << "1" << int(BaseVersionList::LatestRole) << QVariant();
        QTest::newRow("display has no value") << "1" << int(Qt::DisplayRole) << QVariant();
    }
    void roles()
    {
        QFETCH(QString, id);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        Meta::VersionList list("pkg", m_context);
        Meta::parseVersionList(
            listJson({{"1", "release", "2020-01-01T00:00:00Z", false, needs("net.minecraft", "1.20")},
                      {"java17", "release", "2019-01-01T00:00:00Z"},
                      {"Java17", "release", "2018-01-01T00:00:00Z"},
                      {"jre8", "release", "2017-01-01T00:00:00Z"}}),
            &list);
        QCOMPARE(list.data(list.index(rowIds(list).indexOf(id)), role), expected);
        QCOMPARE(list.data(list.index(list.count()), BaseVersionList::VersionRole), QVariant());
    }

    // Ids match as whole strings, so 1.20 finds nothing although 1.20.0 starts with it. The
    // document names 1.20.0 twice, and both go into one row.
    void lookups()
    {
        Meta::VersionList list("pkg", m_context);
        Meta::parseVersionList(
            listJson({{"1.20.0", "release", "2020-01-01T00:00:00Z"}, {"1.20.0", "snapshot", "2020-01-01T00:00:00Z"}}),
            &list);
        QVERIFY(!list.hasVersion("1.20"));
        QVERIFY(list.hasVersion("1.20.0"));
        // One entry per id.
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.findVersion("1.20.0"), list.at(0));
        QVERIFY(!list.findVersion("1.20"));
    }

    // b is newer, so the rows are b, a and the change to a is reported for row 1. One time feeds
    // two roles, and the comparison depends on their order in the signal.
    void changedEntryReportsItsCell()
    {
        Meta::VersionList list("pkg", m_context);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Meta::parseVersionList(
            listJson({{"a", "release", "2020-01-01T00:00:00Z"}, {"b", "release", "2020-02-01T00:00:00Z"}}), &list);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.getVersion("a")->setTime(5);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(),
                 (QList<int>{Meta::VersionList::TimeRole, BaseVersionList::SortRole}));

        // After sorting by name the handlers name the new rows.
        auto named = [](const QString& name) {
            auto file = std::make_shared<VersionFile>();
            file->name = name;
            return file;
        };
        // Setting names does not move the rows; that takes the sortVersions call. Time alone would
        // keep b in front, as a now has time 5 and is far older, so a in row 0 shows that x sorted
        // before y.
        list.getVersion("a")->setData(named("x"));
        list.getVersion("b")->setData(named("y"));
        QCOMPARE(rowIds(list), QStringList({"b", "a"}));
        list.sortVersions();
        QCOMPARE(rowIds(list), QStringList({"a", "b"}));
        list.getVersion("a")->setType("old");
        // last() is used because the names and the sort may have added signals of their own. Row 0
        // shows that the handler reports the present row and has not kept 1 from before the sort.
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
    }

    // Asking the index for an unknown uid creates an empty list, adds it as a row and shows the
    // uid as its text until a name is set. The second get returns the same list, so two calls
    // count one insertion.
    void indexHandsOutPlaceholdersAsRows()
    {
        Meta::Index index(m_context);
        QAbstractItemModelTester tester(&index, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&index, &QAbstractItemModel::rowsInserted);
        const Meta::VersionList::Ptr list = index.get("net.minecraft");
        QCOMPARE(index.get("net.minecraft"), list);
        QVERIFY(index.hasUid("net.minecraft"));
        QCOMPARE(index.rowCount(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(index.data(index.index(0), Qt::DisplayRole).toString(), QString("net.minecraft"));

        // A placeholder's name change shows in its row too.
        QSignalSpy changed(&index, &QAbstractItemModel::dataChanged);
        list->setName("Minecraft");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(index.data(index.index(0), Qt::DisplayRole).toString(), QString("Minecraft"));
        QCOMPARE(index.get("net.minecraft", "1.20.1"), list->getVersion("1.20.1"));
    }

    // The first parse fills the empty index with one model reset. The second merges: c is new and
    // inserted, a is known and reported as changed in row 0, and b, which that document leaves
    // out, stays, giving three rows.
    void indexMerges()
    {
        Meta::Index index(m_context);
        QAbstractItemModelTester tester(&index, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&index, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&index, &QAbstractItemModel::rowsInserted);
        const QJsonObject first{{"formatVersion", 1},
                                {"packages", QJsonArray{QJsonObject{{"uid", "a"}, {"name", "A"}, {"sha256", "1"}},
                                                        QJsonObject{{"uid", "b"}}}}};
        Meta::parseIndex(first, &index);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(index.rowCount(), 2);
        const Meta::VersionList::Ptr a = index.get("a");

        QSignalSpy changed(&index, &QAbstractItemModel::dataChanged);
        Meta::parseIndex(
            QJsonObject{{"formatVersion", 1},
                        {"packages", QJsonArray{QJsonObject{{"uid", "c"}}, QJsonObject{{"uid", "a"}, {"name", "A2"}}}}},
            &index);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(index.get("a"), a);
        QCOMPARE(a->name(), QString("A2"));
        // The second document has no sha256 for a, and the value from the first is kept, unlike a
        // list's name, which a reload without one clears.
        QCOMPARE(a->expectedSha256(), QString("1"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(index.rowCount(), 3);
        QVERIFY(index.hasUid("b"));
        QCOMPARE(index.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Name"));
        QCOMPARE(index.data(index.index(0, 0), Meta::Index::VersionListRole).value<Meta::VersionList::Ptr>(), a);
    }
};

QUILL_TEST(VersionListTest)
#include "VersionListTest.moc"
