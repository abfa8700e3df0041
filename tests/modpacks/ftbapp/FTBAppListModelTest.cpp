/*
 * Builds instance folders on disk, lets FTBImportAPP::ListModel find them and checks its rows,
 * roles and order, then puts FilterModel on top of it. Two places feed the model: the folder
 * stored in instancesPathSetting and the one named by the FTB App's settings file below HOME. Both
 * have to be set up before a scan is asked for. The rows arrive later through the event loop, so a
 * test reads them only after scanned() returned true.
 */
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "FixtureSettings.h"
#include "PackListFixtures.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/ftbapp/FTBAppFilterModel.h"
#include "modpacks/ftbapp/FTBAppListModel.h"
#include "settings/INISettingsObject.h"

// Finding FTB App instances in the chosen folder and in the FTB App's own, and the sorted, filtered view.
class FTBAppListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ScopedEnvironment> m_env;
    // Models receive this as a plain pointer. They are locals of the test functions and so are
    // gone before cleanup resets it.
    std::unique_ptr<INISettingsObject> m_settings;

    QString ftbAppFolder() const { return m_home->filePath("FTB/instances"); }
    // Writes the location as given, without checking it, so a test can also name a folder that
    // cannot be used.
    void ftbAppLocation(const QString& folder)
    {
        writeFile(m_home->filePath(".ftba/storage/settings.json"),
                  QJsonDocument(QJsonObject{{"instanceLocation", folder}}).toJson());
    }
    // The uuid and ids are the same for each instance. Different folders are nevertheless listed
    // as different rows, so rows are not merged by these values.
    static void addInstance(const QString& folder, const QString& name, const QString& game = "1.20.1")
    {
        writeFile(folder + "/instance.json", QJsonDocument(QJsonObject{{"uuid", "u"},
                                                                       {"id", 1},
                                                                       {"versionId", 2},
                                                                       {"name", name},
                                                                       {"version", "1"},
                                                                       {"mcVersion", game},
                                                                       {"totalPlayTime", 0},
                                                                       {"modLoader", ""}})
                                                 .toJson());
    }
    // Scans on the pool and waits for the rows.
    static bool scanned(FTBImportAPP::ListModel& model, const std::function<void()>& ask)
    {
        // The spy has to be connected before the scan is asked for. QSignalSpy::wait counts only
        // signals that arrive after it started, so the model must report through the event loop
        // and not from within ask().
        QSignalSpy landed(&model, &FTBImportAPP::ListModel::scanned);
        ask();
        // False after ten seconds without the signal, which the callers turn into a failure with
        // QVERIFY.
        return landed.wait(10000);
    }
    static bool scanned(FTBImportAPP::ListModel& model)
    {
        return scanned(model, [&model] { model.update(); });
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_env = std::make_unique<ScopedEnvironment>(
            std::initializer_list<std::pair<const char*, QByteArray>>{{"HOME", m_home->path().toLocal8Bit()}});
        m_settings = fixtureSettings(m_home->filePath("launcher.cfg"));
        // Registered before a test sets the value or a model is built on these settings.
        FTBImportAPP::instancesPathSetting.registerOn(*m_settings);
    }
    void cleanup()
    {
        // The settings go before the home folder, since their file lies in it.
        m_settings.reset();
        m_env.reset();
        m_home.reset();
    }

    void bothFoldersAreScannedChosenFirst()
    {
        ftbAppLocation(ftbAppFolder());
        addInstance(ftbAppFolder() + "/a", "Own");
        // A folder whose name begins with a dot is hidden on Unix, yet it has to be listed like
        // the others.
        addInstance(ftbAppFolder() + "/.dotted", "Dotted");
        // A plain file and a folder without instance.json lie beside the instances; neither may
        // become a row.
        writeFile(ftbAppFolder() + "/plain.txt", "not an instance");
        QDir().mkpath(ftbAppFolder() + "/empty");
        const QString chosen = m_home->filePath("chosen");
        addInstance(chosen + "/b", "Chosen");
        FTBImportAPP::instancesPathSetting.set(*m_settings, chosen);

        FTBImportAPP::ListModel model(m_settings.get());
        // Building the model does not scan; rows appear only after update or setPath.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(scanned(model));
        QStringList found = PackListFixtures::shownNames(model);
        // The chosen folder's instances have to come first. The order within one folder is left
        // open, so the remaining names are sorted before they are compared.
        QCOMPARE(found.takeFirst(), QString("Chosen"));
        found.sort();
        QCOMPARE(found, (QStringList{"Dotted", "Own"}));

        const QModelIndex first = model.index(0);
        QCOMPARE(model.data(first, Qt::ToolTipRole).toString(), QString("Minecraft 1.20.1"));
        QCOMPARE(model.data(first, Qt::UserRole + 2).toString(), QString("Minecraft 1.20.1"));
        QCOMPARE(model.data(first, Qt::UserRole + 1).toString(), QString("Chosen"));
        // The bare role numbers are what a view drawing these rows asks for, so a change to one of
        // them in the model has to show up here.
        QCOMPARE(model.data(first, Qt::UserRole + 3), QVariant(false));
        QCOMPARE(model.data(first, Qt::SizeHintRole).toSize(), QSize(0, 58));
        QCOMPARE(model.data(first, Qt::UserRole).value<FTBImportAPP::Modpack>().path, chosen + "/b");
        // Row 7 lies past the three rows found, and asking for it has to give an invalid value
        // instead of reading beyond the list.
        QVERIFY(!model.data(model.index(7), Qt::DisplayRole).isValid());
    }

    // The chosen folder and the FTB App's own are the same here, so scanning each in turn without
    // comparing them would list Own twice.
    void aFolderNamedTwiceIsListedOnce()
    {
        ftbAppLocation(ftbAppFolder());
        addInstance(ftbAppFolder() + "/a", "Own");
        FTBImportAPP::instancesPathSetting.set(*m_settings, ftbAppFolder());
        FTBImportAPP::ListModel model(m_settings.get());
        QVERIFY(scanned(model));
        QCOMPARE(PackListFixtures::shownNames(model), QStringList{"Own"});
    }

    void foldersThatAreNotThereAreSkipped_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("location");
        // The chosen folder is never created, and the FTB App's folder must still be listed.
        QTest::newRow("a chosen folder that is gone") << "gone"
                                                      << "FTB/instances";
        // Read here it is a relative path, which would name a folder below the launcher's data folder.
        QTest::newRow("a Windows path in the FTB App's settings") << ""
                                                                  << "C:\\Users\\me\\FTB";
    }
    void foldersThatAreNotThereAreSkipped()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, location);
        const QString previous = QDir::currentPath();
        // A relative path is resolved against the current folder. With the home folder as current
        // one, the Windows path would lead to the instance written next, so listing it by mistake
        // would be noticed.
        QVERIFY(QDir::setCurrent(m_home->path()));
        // On Unix a backslash is an ordinary character, so the Windows location becomes one oddly
        // named folder directly below the home folder.
        addInstance(m_home->filePath(location) + "/a", "Listed");
        ftbAppLocation(location.contains('\\') ? location : m_home->filePath(location));
        if (!chosen.isEmpty())
            FTBImportAPP::instancesPathSetting.set(*m_settings, m_home->filePath(chosen));
        FTBImportAPP::ListModel model(m_settings.get());
        QVERIFY(scanned(model));
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and would keep the changed folder for later tests.
        QDir::setCurrent(previous);
        QCOMPARE(PackListFixtures::shownNames(model), location.contains('\\') ? QStringList() : QStringList{"Listed"});
    }

    void aChosenFolderIsKeptAndRescanned()
    {
        ftbAppLocation(ftbAppFolder());
        FTBImportAPP::ListModel model(m_settings.get());
        // The FTB App's own folder is known once its settings were read on the pool.
        QVERIFY(scanned(model));
        // With no folder chosen, the user's path falls back to the FTB App's own.
        QCOMPARE(model.getUserPath(), ftbAppFolder());
        const QString chosen = m_home->filePath("chosen");
        QDir().mkpath(chosen);
        // Setting a path starts the scan itself and stores the choice in the settings; no separate
        // update is needed.
        QVERIFY(scanned(model, [&] { model.setPath(chosen); }));
        QCOMPARE(FTBImportAPP::instancesPathSetting.get(*m_settings), chosen);
        QCOMPARE(model.getUserPath(), chosen);
        addInstance(chosen + "/x", "Later");
        // The path has not changed, but it must be scanned again all the same, or the instance
        // added since would stay unseen.
        QVERIFY(scanned(model, [&] { model.setPath(chosen); }));
        QCOMPARE(PackListFixtures::shownNames(model), QStringList{"Later"});
    }

    void theViewFiltersAndSorts_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("sorting");
        QTest::addColumn<QStringList>("shown");
        // A sorting of -1 leaves the filter's own default in place. The games are 1.20.1, 1.19.4
        // and 1.19.2, newest first.
        QTest::newRow("newest game first by default") << "" << -1 << QStringList{"pack10", "Sky Pack", "pack2"};
        // Runs of digits count as numbers, so pack2 comes before pack10, although character by
        // character the 1 would come before the 2.
        QTest::newRow("names in natural order")
            << "" << int(FTBImportAPP::FilterModel::Name) << QStringList{"Sky Pack", "pack2", "pack10"};
        QTest::newRow("a trimmed term in any casing") << "  sky  " << -1 << QStringList{"Sky Pack"};
    }
    void theViewFiltersAndSorts()
    {
        QFETCH(QString, term);
        QFETCH(int, sorting);
        QFETCH(QStringList, shown);
        ftbAppLocation(ftbAppFolder());
        addInstance(ftbAppFolder() + "/1", "pack2", "1.19.2");
        addInstance(ftbAppFolder() + "/2", "pack10", "1.20.1");
        addInstance(ftbAppFolder() + "/3", "Sky Pack", "1.19.4");
        FTBImportAPP::ListModel model(m_settings.get());
        QVERIFY(scanned(model));
        FTBImportAPP::FilterModel filter;
        filter.setSourceModel(&model);
        // A proxy model keeps the source's order until sort is called. The direction stays
        // descending for both sortings, and the filter's comparison has to give the orders in the
        // table under it.
        filter.sort(0, Qt::DescendingOrder);
        QCOMPARE(filter.translateCurrentSorting(), QString("Sort by Game Version"));
        QCOMPARE(filter.getAvailableSortings().keys(), (QStringList{"Sort by Game Version", "Sort by Name"}));
        if (sorting >= 0)
            filter.setSorting(FTBImportAPP::FilterModel::Sorting(sorting));
        filter.setSearchTerm(term);
        QCOMPARE(PackListFixtures::shownNames(filter), shown);
    }
};

QUILL_GUI_TEST(FTBAppListModelTest)
#include "FTBAppListModelTest.moc"
