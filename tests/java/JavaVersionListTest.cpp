/*
 * Runs Java::VersionList against metadata served by a local fake server. Each test publishes a
 * "java17" version with chosen builds, receives the Meta::Version for it, wraps that in a list and
 * starts the list's load task. The checks then read rows through the model roles, which shows the
 * platform filter, the sort order and the lookups as a view would see them. publish() has to come
 * first, and the fixture it stores in m_fake must stay alive while a load runs; cleanup() drops it
 * after each test or data row.
 */
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "FakeMetaFixture.h"
#include "TestRegistry.h"
#include "java/JavaVersionList.h"
#include "meta/Index.h"
#include "meta/VersionList.h"
#include "util/SysInfo.h"

namespace {
struct Build
{
    // Doubles as the runtime's display name and the file name in its URL, and serves the tests as
    // the label by which rows are recognised.
    QString name;
    QJsonObject version;
    QString releaseTime;
    QString platform;  // empty: this machine's key
};

// Builds the JSON of one runtime. Apart from name, version, time and platform the fields are fixed
// filler; the hash is 64 characters long, the length of a SHA-256 in hex.
QJsonObject runtimeEntry(const Build& build)
{
    return {{"name", build.name},
            {"vendor", "adoptium"},
            {"url", "http://127.0.0.1:1/" + build.name + ".tar.gz"},
            {"releaseTime", build.releaseTime},
            {"downloadType", "archive"},
            {"packageType", "jre"},
            {"runtimeOS", build.platform.isEmpty() ? SysInfo::getSupportedJavaArchitecture() : build.platform},
            {"checksum", QJsonObject{{"type", "sha256"}, {"hash", QString(64, 'a')}}},
            {"version", build.version}};
}

// The "build" key is written even when it is 0, so a plain release and a tagged build differ in
// value and not in shape.
QJsonObject version(int major, int minor, int security, int build = 0)
{
    return {{"major", major}, {"minor", minor}, {"security", security}, {"build", build}};
}

// Reads through data(), so the values come in the order the model presents its rows. A role
// without a value turns into an empty string.
QStringList column(const QAbstractItemModel& model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row, 0), role).toString());
    return values;
}
}  // namespace

Q_DECLARE_METATYPE(QList<Build>)

// The runtime builds of one Java major line for this machine, newest first.
class JavaVersionListTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeMetaFixture> m_fake;

    // Publishes "java17" of a vendor package with these builds (or no "runtimes" key when null).
    Meta::Version::Ptr publish(const std::optional<QList<Build>>& builds)
    {
        // A new fixture replaces the one from an earlier call. If its server can't start, the
        // result is null, which is why callers verify the pointer before they use it.
        m_fake = std::make_unique<FakeMetaFixture>();
        if (!m_fake->startServer())
            return {};
        QJsonObject component{{"name", "Adoptium"}};
        // An empty list still writes "runtimes" as an empty array; a null optional leaves the key
        // out altogether.
        if (builds) {
            QJsonArray runtimes;
            for (const Build& build : *builds)
                runtimes.append(runtimeEntry(build));
            component.insert("runtimes", runtimes);
        }
        // The order matters: package and version are added, then published, and after the restart
        // the environment loads the package's list, from which the version is finally taken.
        m_fake->meta()->addPackage("net.adoptium.java", "Adoptium");
        m_fake->meta()->addVersion("net.adoptium.java",
                                   {"java17", "release", "2023-06-12T13:25:51+00:00", false, {}, component});
        m_fake->meta()->publish();
        m_fake->restart();
        m_fake->env()->loadList("net.adoptium.java");
        return m_fake->env()->index()->get("net.adoptium.java", "java17");
    }

    // True means that the task ended within the time limit, not that it succeeded. The failed load
    // test relies on this, so check isLoaded() for the outcome.
    static bool load(Java::VersionList& list)
    {
        const Task::Ptr task = list.getLoadTask();
        // The spy must exist before start(), since a task may finish inside that call. In that
        // case the spy already holds a signal and wait() is skipped; waiting would need a second
        // signal and run into the timeout.
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        return !finished.isEmpty() || finished.wait(10000);
    }

private Q_SLOTS:
    void cleanup() { m_fake.reset(); }

    void rowsOfThisPlatformNewestFirst_data()
    {
        QTest::addColumn<QList<Build>>("builds");
        QTest::addColumn<QStringList>("names");
        // Rows that share this time leave the decision to the version or the name. In the first
        // row 17.0.11 would lead if its platform were not filtered out.
        const QString t = "2023-06-01T00:00:00+00:00";
        const QString later = "2023-07-01T00:00:00+00:00";
        // A build number is a pre-release tag: 17.0.8.1 sorts below 17.0.8.
        QTest::newRow("versions, other platform left out") << QList<Build>{{"a", version(17, 0, 8), t, {}},
                                                                           {"b", version(17, 0, 10), t, {}},
                                                                           {"c", version(17, 0, 8, 1), t, {}},
                                                                           {"w", version(17, 0, 11), t, "windows-x64"}}
                                                           << QStringList{"b", "a", "c"};
        // Listed with the earlier release first, so keeping the input order would fail.
        QTest::newRow("equal versions: later release first")
            << QList<Build>{{"early", version(17, 0, 8), t, {}}, {"late", version(17, 0, 8), later, {}}}
            << QStringList{"late", "early"};
        // Names compare without case and with whole numbers, 10 above 9 above 2. Plain text order,
        // greatest first, would give "jre-9", "jre-2", "JRE-10".
        QTest::newRow("equal versions and times: greater natural name first")
            << QList<Build>{{"jre-9", version(17, 0, 8), t, {}},
                            {"JRE-10", version(17, 0, 8), t, {}},
                            {"jre-2", version(17, 0, 8), t, {}}}
            << QStringList{"JRE-10", "jre-9", "jre-2"};
        // Filtering away every build is still a successful load: the test body expects isLoaded()
        // and one reset here too, just with no rows.
        QTest::newRow("only other platforms")
            << QList<Build>{{"w", version(17, 0, 8), t, "windows-x64"}} << QStringList{};
        QTest::newRow("runtime without platform key")
            << QList<Build>{{"u", version(17, 0, 8), t, "unknown"}} << QStringList{};
    }
    void rowsOfThisPlatformNewestFirst()
    {
        QFETCH(QList<Build>, builds);
        QFETCH(QStringList, names);
        const Meta::Version::Ptr meta = publish(builds);
        QVERIFY(meta);
        Java::VersionList list(meta);
        // Building the list does not load it, even though the version is already known from the
        // package's list.
        QCOMPARE(list.count(), 0);
        QVERIFY(!list.isLoaded());
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QVERIFY(load(list));
        QVERIFY(list.isLoaded());
        // One reset for the whole load, however many rows arrive.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(column(list, BaseVersionList::JavaNameRole), names);

        // A second list over the loaded version has its rows at once.
        Java::VersionList again(meta);
        QCOMPARE(column(again, BaseVersionList::JavaNameRole), names);
    }

    void rowValuesAndLookups()
    {
        const Meta::Version::Ptr meta =
            publish(QList<Build>{{"new", version(17, 0, 10), "2023-07-01T10:00:00+00:00", {}},
                                 {"old", version(17, 0, 8), "2023-01-01T00:00:00+00:00", {}}});
        QVERIFY(meta);
        Java::VersionList list(meta);
        QVERIFY(load(list));
        QCOMPARE(list.count(), 2);
        const QModelIndex first = list.index(0, 0);
        QCOMPARE(list.data(first, BaseVersionList::VersionRole).toString(), QString("17.0.10"));
        QCOMPARE(list.data(first, BaseVersionList::VersionIdRole).toString(), QString("17.0.10"));
        // In spite of its name this role gives the full version and not just 17.
        QCOMPARE(list.data(first, BaseVersionList::JavaMajorRole).toString(), QString("17.0.10"));
        QCOMPARE(list.data(first, BaseVersionList::TypeRole).toString(), QString("jre"));
        // The role says false even for the row that getRecommended() returns further down.
        QCOMPARE(list.data(first, BaseVersionList::RecommendedRole), QVariant(false));
        QCOMPARE(list.data(first, Meta::VersionList::TimeRole).toDateTime(),
                 QDateTime(QDate(2023, 7, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(list.data(list.index(1, 0), BaseVersionList::SortRole).toInt(), -1);
        // Two rows exist, so row 2 is past the end and yields an invalid QVariant. The next check
        // gets the same answer for a valid row, because a runtime still to be downloaded has no
        // path.
        QVERIFY(!list.data(list.index(2, 0), BaseVersionList::VersionRole).isValid());
        QVERIFY(!list.data(first, BaseVersionList::PathRole).isValid());

        // value() finds the pointer only if the variant holds exactly BaseVersion::Ptr or
        // something convertible to it; otherwise the result would be null and the comparison would
        // fail.
        const auto pointer = list.data(first, BaseVersionList::VersionPointerRole).value<BaseVersion::Ptr>();
        QCOMPARE(pointer, list.at(0));
        // The recommended entry is the first row, here the newest build.
        QCOMPARE(list.getRecommended(), list.at(0));
        QCOMPARE(list.findVersion("17.0.8"), list.at(1));
        QVERIFY(!list.findVersion("21"));
    }

    void noRuntimesWarnsAndStaysEmpty()
    {
        const Meta::Version::Ptr meta = publish(std::nullopt);
        QVERIFY(meta);
        Java::VersionList list(meta);
        // Has to be registered before the load. QTest also fails the test if the expected warning
        // never comes, so this line checks the message as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No Java versions found for your operating system:"));
        QVERIFY(load(list));
        QCOMPARE(list.count(), 0);
        QVERIFY(!list.getRecommended());
    }

    void failedLoadKeepsTheListEmpty()
    {
        const Meta::Version::Ptr meta = publish(QList<Build>{{"a", version(17, 0, 8), {}, {}}});
        QVERIFY(meta);
        // Swaps the version's file after publish() has fetched the list but before the runtimes
        // are loaded, so the load meets text that is not JSON.
        m_fake->meta()->serveRaw("net.adoptium.java/java17.json", "not json");
        Java::VersionList list(meta);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QVERIFY(load(list));
        QVERIFY(!list.isLoaded());
        QCOMPARE(list.count(), 0);
        // A failed load changes no rows, so views get no reset.
        QCOMPARE(reset.count(), 0);
    }
};

QUILL_TEST(JavaVersionListTest)

#include "JavaVersionListTest.moc"
