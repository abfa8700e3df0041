/*
 * Checks the proxy model that turns a version list into the chooser's table: columns, order,
 * marks, search, filters and preselection. A metadata list parsed from JSON in memory is rebuilt
 * before each test and serves as the usual source. A small hand-made list stands in where a test
 * needs to control which roles are offered. Tests set a source on a fresh proxy, change the
 * filters, the current version or the source itself, and read the outcome back through the proxy's
 * indexes. No data is fetched and no event loop is awaited.
 */
#include <QAbstractItemModelTester>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QPixmapCache>
#include <QStringListModel>
#include <QTest>

#include "TestRegistry.h"
#include "meta/JsonFormat.h"
#include "meta/MetaContext.h"
#include "meta/VersionList.h"
#include "net/NetContext.h"
#include "ui/widgets/VersionProxyModel.h"

namespace {
// A version with fixed values. Descriptor and name are the same id, and the sort key is given
// separately, so two versions can share an id and still have a defined order.
class ProxyTestVersion final : public BaseVersion
{
public:
    // The parameters carry the names of the members; inside the initialisers the names in the
    // brackets mean the parameters, so the moved id is not read again.
    ProxyTestVersion(QString id, qint64 sort, bool recommended = false, bool latest = false)
        : id(std::move(id)), sort(sort), recommended(recommended), latest(latest)
    {}
    QString descriptor() const override { return id; }
    QString name() const override { return id; }
    QString typeString() const override { return "release"; }

    QString id;
    qint64 sort;
    bool recommended;
    bool latest;
};

// A list like the Java lists: its roles are chosen by the test.
class ProxyTestList final : public BaseVersionList
{
public:
    ProxyTestList(QList<std::shared_ptr<ProxyTestVersion>> versions, QList<int> roles)
        : m_versions(std::move(versions)), m_roles(std::move(roles))
    {}
    // There is nothing to load: the list reports itself loaded from the start and hands out a null
    // task, which a caller must not run.
    Task::Ptr getLoadTask(bool) override { return {}; }
    bool isLoaded() override { return true; }
    BaseVersion::Ptr at(int row) const override { return m_versions.at(row); }
    int count() const override { return m_versions.size(); }
    QList<int> providesRoles() const override { return m_roles; }
    // Sorting is left empty, so the source keeps the order given to the constructor and any other
    // order seen in a test was made by the proxy.
    void sortVersions() override {}
    void updateListData(QList<BaseVersion::Ptr>) override {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Like a real list, it answers only the roles it offers.
        if (!index.isValid() || index.row() >= count() || !m_roles.contains(role))
            return {};
        const auto& version = m_versions.at(index.row());
        // The flags and the sort key come straight from the version. Every other offered role goes
        // to the base class, which gets at the version through at().
        switch (role) {
            case RecommendedRole:
                return version->recommended;
            case LatestRole:
                return version->latest;
            case SortRole:
                return version->sort;
            default:
                return BaseVersionList::data(index, role);
        }
    }

private:
    QList<std::shared_ptr<ProxyTestVersion>> m_versions;
    QList<int> m_roles;
};

// Builds the JSON of a version list from tuples of id, type, release time and recommended flag,
// keeping their order. The uid is the one the lists in these tests are created with.
QJsonObject proxyListJson(const QList<std::tuple<QString, QString, QString, bool>>& entries)
{
    QJsonArray versions;
    for (const auto& [id, type, time, recommended] : entries)
        versions.append(
            QJsonObject{{"version", id}, {"type", type}, {"releaseTime", time}, {"recommended", recommended}});
    return {{"formatVersion", 1}, {"uid", "net.minecraft"}, {"versions", versions}};
}

// Reads the id role and not the displayed text, because the latter may carry an addition such as
// "(installed)". The rows come in view order, after search and filters.
QStringList shownVersions(const VersionProxyModel& proxy)
{
    QStringList shown;
    for (int row = 0; row < proxy.rowCount(); ++row)
        shown.append(proxy.index(row, 0).data(BaseVersionList::VersionIdRole).toString());
    return shown;
}

// RecommendedRole and LatestRole are missing on purpose; a test that wants one of them adds it to
// a copy of this list.
const QList<int> g_javaLikeRoles{BaseVersionList::VersionPointerRole, BaseVersionList::VersionRole,
                                 BaseVersionList::VersionIdRole, BaseVersionList::JavaMajorRole,
                                 BaseVersionList::SortRole};
}  // namespace

// The version chooser's table over any version list.
class VersionProxyModelTest : public QObject
{
    Q_OBJECT

    // What every entity of these tests belongs to; nothing here fetches.
    Net::Context m_net;
    // The order of these members matters: the context is built from m_net and the list from the
    // context, and destruction runs the other way round, so each outlives what refers to it.
    Meta::Context m_context{m_net};

    std::unique_ptr<Meta::VersionList> m_list;

private Q_SLOTS:
    void init()
    {
        // The entries are not in order of time: 23w31a comes last but is the newest. Two releases
        // are marked as recommended, which the preselection test needs.
        m_list = std::make_unique<Meta::VersionList>("net.minecraft", m_context);
        Meta::parseVersionList(proxyListJson({{"1.20.1", "release", "2023-06-12T13:25:51Z", true},
                                              {"1.20", "release", "2023-06-07T10:00:00Z", true},
                                              {"1.0-rc1", "snapshot", "2011-11-13T00:00:00Z", false},
                                              {"23w31a", "snapshot", "2023-08-02T10:00:00Z", false}}),
                               m_list.get());
    }

    void packageListColumnsAndOrder()
    {
        VersionProxyModel proxy;
        // The tester listens to the proxy's signals and reports broken row or layout announcements
        // as test failures. It is attached before the source is set so that it sees that change
        // too.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(proxy.rowCount(), 0);
        QCOMPARE(proxy.columnCount(), 0);
        proxy.setSourceModel(m_list.get());

        QCOMPARE(proxy.columnCount(), 3);
        QStringList headers;
        for (int column = 0; column < proxy.columnCount(); ++column)
            headers.append(proxy.headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers, QStringList({"Version", "Released", "Type"}));
        QCOMPARE(proxy.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("Release date of this version"));
        // Rows have no headers, and column 3 is one past the last of the three columns; both must
        // give an invalid value.
        QVERIFY(!proxy.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!proxy.headerData(3, Qt::Horizontal).isValid());

        // Greatest sort key (release time) first.
        QCOMPARE(shownVersions(proxy), QStringList({"23w31a", "1.20.1", "1.20", "1.0-rc1"}));
        QCOMPARE(proxy.index(1, 1).data().value<QDate>(), QDate(2023, 6, 12));
        QCOMPARE(proxy.index(0, 2).data().toString(), QString("Snapshot"));
        QCOMPARE(proxy.index(0, 0).data(BaseVersionList::VersionPointerRole).value<BaseVersion::Ptr>(),
                 m_list->findVersion("23w31a"));
        // A role that nobody defines must come back invalid and not as some default text.
        QVERIFY(!proxy.index(0, 0).data(Qt::UserRole + 50).isValid());
    }

    void typesAreShownInWords_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        QTest::newRow("release") << "release"
                                 << "Release";
        QTest::newRow("snapshot") << "snapshot"
                                  << "Snapshot";
        QTest::newRow("old beta") << "old_beta"
                                  << "Beta";
        QTest::newRow("old alpha") << "old_alpha"
                                   << "Alpha";
        QTest::newRow("experiment") << "experiment"
                                    << "Experiment";
        // An id without a known wording is passed through unchanged, underscore included.
        QTest::newRow("unknown id as it is") << "pending_review"
                                             << "pending_review";
    }
    // The Type column reads as words; filters still see the ids.
    void typesAreShownInWords()
    {
        QFETCH(QString, type);
        QFETCH(QString, shown);
        Meta::VersionList list("net.minecraft", m_context);
        Meta::parseVersionList(proxyListJson({{"1.0", type, "2011-11-18T00:00:00Z", false}}), &list);
        VersionProxyModel proxy;
        proxy.setSourceModel(&list);
        QCOMPARE(proxy.index(0, 2).data().toString(), shown);
        // For "old_beta" the cell reads "Beta", yet the filter is given the id. If filters
        // compared the displayed word, no row would be left here.
        proxy.setFilter(BaseVersionList::TypeRole, Filters::equals(type));
        QCOMPARE(proxy.rowCount(), 1);
    }

    void marks()
    {
        VersionProxyModel proxy;
        proxy.setSourceModel(m_list.get());
        // The rows are now 23w31a, 1.20.1, 1.20 and 1.0-rc1. "1.20" is also the beginning of
        // 1.20.1, so a comparison by prefix would mark two rows.
        proxy.setCurrentVersion("1.20");

        // 1.20.1 is recommended; its other cells show the version id.
        QCOMPARE(proxy.index(1, 0).data(Qt::ToolTipRole).toString(), QString("Recommended"));
        QCOMPARE(proxy.index(1, 2).data(Qt::ToolTipRole).toString(), QString("1.20.1"));
        QCOMPARE(proxy.index(0, 0).data(Qt::ToolTipRole).toString(), QString("23w31a"));
        // The type tells the two decorations apart: the star arrives as a QIcon, the placeholder
        // further down as a QPixmap.
        QCOMPARE(proxy.index(1, 0).data(Qt::DecorationRole).userType(), QMetaType::QIcon);
        // Marked even when the icon theme has no star.
        QVERIFY(!proxy.index(1, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).isNull());
        QVERIFY(!proxy.index(1, 1).data(Qt::DecorationRole).isValid());

        // The list never marks a latest row: no "bug", the transparent placeholder instead.
        const QVariant placeholder = proxy.index(0, 0).data(Qt::DecorationRole);
        QCOMPARE(placeholder.userType(), QMetaType::QPixmap);
        const QImage image = placeholder.value<QPixmap>().toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(qAlpha(image.pixel(8, 8)), 0);
        QPixmap cached;
        // The placeholder is put in the global pixmap cache under this key when it is needed, so
        // the lookup comes after the decoration of an unmarked row was requested.
        QVERIFY(QPixmapCache::find("placeholder", &cached));

        // The installed mark needs the exact id.
        QCOMPARE(proxy.index(1, 0).data().toString(), QString("1.20.1"));
        QCOMPARE(proxy.index(2, 0).data().toString(), QString("1.20 (installed)"));
    }

    void latestWithoutRecommended()
    {
        // java17 is flagged both recommended and latest, but the list offers only LatestRole. This
        // shows that the role offered decides, not the flag in the version.
        ProxyTestList list({std::make_shared<ProxyTestVersion>("java17", 2, true, true),
                            std::make_shared<ProxyTestVersion>("java8", 1)},
                           g_javaLikeRoles + QList<int>{BaseVersionList::LatestRole});
        VersionProxyModel proxy;
        proxy.setSourceModel(&list);
        QCOMPARE(proxy.columnCount(), 2);
        QCOMPARE(proxy.headerData(1, Qt::Horizontal).toString(), QString("Major Version"));
        QCOMPARE(proxy.index(0, 1).data().toString(), QString("Java 17"));
        QCOMPARE(proxy.index(0, 0).data(Qt::ToolTipRole).toString(), QString("java17"));
        // No decoration at all, not even the placeholder: this proxy has never had a source that
        // offers RecommendedRole.
        QVERIFY(!proxy.index(0, 0).data(Qt::DecorationRole).isValid());
        // Without the role, the first row stands for the recommendation.
        QCOMPARE(proxy.getRecommended(), proxy.index(0, 0));
    }

    void recommendedFlagOutlivesTheList()
    {
        VersionProxyModel proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(m_list.get());
        // The current version is set while the other list is the source, where it matches nothing.
        // It is kept across the change of source and marks java8 afterwards.
        proxy.setCurrentVersion("java8");
        ProxyTestList list({std::make_shared<ProxyTestVersion>("java8", 1, true)}, g_javaLikeRoles);
        // The change of source is the point of the test. The same kind of list as first source
        // would give no decoration, as in the test before; after a list with recommendations the
        // placeholder stays.
        proxy.setSourceModel(&list);
        // The list does not offer RecommendedRole: the proxy asks for it, gets nothing, shows no star.
        QCOMPARE(proxy.index(0, 0).data(Qt::DecorationRole).userType(), QMetaType::QPixmap);
        QCOMPARE(proxy.index(0, 0).data(Qt::ToolTipRole).toString(), QString("java8"));
        QCOMPARE(proxy.index(0, 0).data().toString(), QString("java8 (installed)"));

        QStringListModel notAList({"a"});
        // A model that is no version list leaves the proxy empty, with neither rows nor columns of
        // the previous source.
        proxy.setSourceModel(&notAList);
        QCOMPARE(proxy.columnCount(), 0);
        QCOMPARE(proxy.rowCount(), 0);
    }

    void searchAndFilters()
    {
        VersionProxyModel proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(m_list.get());
        // The search ignores case: "RC" finds "1.0-rc1".
        proxy.setSearch("RC");
        QCOMPARE(shownVersions(proxy), QStringList({"1.0-rc1"}));
        proxy.setSearch({});

        proxy.setFilter(BaseVersionList::TypeRole, Filters::equals("snapshot"));
        QCOMPARE(shownVersions(proxy), QStringList({"23w31a", "1.0-rc1"}));
        // No recommended row visible: row 0.
        QCOMPARE(proxy.getRecommended(), proxy.index(0, 0));
        // A second filter on the same role replaces the first. If both applied, a row would have
        // to be snapshot and release at once and none would be left.
        proxy.setFilter(BaseVersionList::TypeRole, Filters::equals("release"));
        QCOMPARE(shownVersions(proxy), QStringList({"1.20.1", "1.20"}));
        // Search and filter both have to match, and the final dot rules out 1.20. The search is
        // not counted among the filters, so the size below stays at one.
        proxy.setSearch("1.20.");
        QCOMPARE(shownVersions(proxy), QStringList({"1.20.1"}));
        QCOMPARE(proxy.filters().size(), 1);

        // Clears the search text along with the filters, which brings back all four rows.
        proxy.clearFilters();
        QCOMPARE(proxy.search(), QString());
        QCOMPARE(proxy.rowCount(), 4);
    }

    void preselection()
    {
        VersionProxyModel proxy;
        proxy.setSourceModel(m_list.get());
        // The last recommended row in view order: the older of the two.
        QCOMPARE(proxy.getRecommended().data(BaseVersionList::VersionIdRole).toString(), QString("1.20"));
        QCOMPARE(proxy.getVersion("1.0-rc1"), proxy.index(3, 0));
        QVERIFY(!proxy.getVersion("1.20.2").isValid());

        // With no row visible there is no first row to fall back on, so the index is invalid;
        // callers have to check it.
        proxy.setSearch("nothing matches");
        QVERIFY(!proxy.getRecommended().isValid());

        // Two entries with one id: the list finds the first, the proxy the last in view order.
        auto first = std::make_shared<ProxyTestVersion>("x", 1);
        auto second = std::make_shared<ProxyTestVersion>("x", 2);
        ProxyTestList list({first, second}, g_javaLikeRoles);
        proxy.clearFilters();
        proxy.setSourceModel(&list);
        QCOMPARE(list.findVersion("x"), BaseVersion::Ptr(first));
        QCOMPARE(proxy.getVersion("x").data(BaseVersionList::VersionPointerRole).value<BaseVersion::Ptr>(),
                 BaseVersion::Ptr(first));
    }

    void followsTheListsChanges()
    {
        VersionProxyModel proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(m_list.get());
        // A persistent index is updated by Qt when rows move, provided that the proxy announces
        // the move properly; a plain index would go on pointing at row 3.
        QPersistentModelIndex held = proxy.index(3, 0);
        QCOMPARE(held.data(BaseVersionList::VersionIdRole).toString(), QString("1.0-rc1"));

        // A new release time re-sorts the row to the top; the held index follows it.
        m_list->getVersion("1.0-rc1")->setTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(shownVersions(proxy).first(), QString("1.0-rc1"));
        QCOMPARE(held.row(), 0);

        // A placeholder becomes a row; a reload of the list is a reset.
        m_list->getVersion("0.1");
        // Asking the list for an unknown id adds it, so the count goes from four to five.
        QCOMPARE(proxy.rowCount(), 5);
        Meta::parseVersionList(proxyListJson({{"1.21", "release", "2024-06-13T00:00:00Z", true}}), m_list.get());
        // Parsing into a filled list merges: the five earlier rows stay and 1.21 makes six. Dated
        // 2024, it sorts directly below 1.0-rc1, which was moved to 2030 above.
        QCOMPARE(proxy.rowCount(), 6);
        QCOMPARE(shownVersions(proxy).at(1), QString("1.21"));
    }
};

QUILL_GUI_TEST(VersionProxyModelTest)
#include "VersionProxyModelTest.moc"
