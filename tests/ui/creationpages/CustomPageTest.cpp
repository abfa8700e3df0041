#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "GameCreationFixture.h"
#include "TestRegistry.h"
#include "VersionChooserRows.h"
#include "instances/InstanceStaging.h"
#include "minecraft/VanillaCreationTask.h"
#include "ui/creationpages/CustomPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/widgets/VersionSelectWidget.h"

namespace {

bool listLoaded(VersionSelectWidget* chooser)
{
    return QTest::qWaitFor(
        [&] {
            return chooser->list() && chooser->list()->isLoaded() &&
                   chooser->findChild<QProgressBar*>("sneakyProgressBar")->isHidden();
        },
        10000);
}
}  // namespace

// The new-instance page of plain game instances: type filters, the loader choice and the suggested task,
// up to the instance the suggestion creates.
class CustomPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    std::unique_ptr<NewInstanceDialog> m_dialog;

    CustomPage* page() const { return dynamic_cast<CustomPage*>(m_dialog->container()->getPage("vanilla")); }
    VersionSelectWidget* games() const { return page()->findChild<VersionSelectWidget*>("versionList"); }
    VersionSelectWidget* loaders() const { return page()->findChild<VersionSelectWidget*>("loaderVersionList"); }
    template <typename T>
    T* widget(const QString& name) const
    {
        return page()->findChild<T*>(name);
    }
    QPushButton* okButton() const { return m_dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }
    QString placeholder() const { return m_dialog->findChild<QLineEdit*>("instNameTextBox")->placeholderText(); }

    // Chooses the game version and the loader (by its button) and waits for the loader's list.
    bool chooseGameAndLoader(const QString& game, const QString& loaderButton)
    {
        if (!listLoaded(games()) || !VersionChooserRows::choose(games(), game))
            return false;
        widget<QRadioButton>(loaderButton)->setChecked(true);
        return loaderButton == "noneFilter" || listLoaded(loaders());
    }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        m_launcher->globalSettings()->registerSetting("NewInstanceGeometry", "");
        m_dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{m_launcher->instances(), nullptr, m_launcher->globalSettings()},
            NewInstancePages::standard(0, *m_launcher->services().net(), *m_launcher->services().metadata()),
            QString());
        QVERIFY(page());
    }
    void cleanup()
    {
        m_dialog.reset();
        m_launcher.reset();
    }

    void pageIsTheFirstSourceAndPreselectsTheRecommendedGame()
    {
        QCOMPARE(m_dialog->container()->selectedPage(), static_cast<BasePage*>(page()));
        QCOMPARE(page()->displayName(), QString("Custom"));
        QCOMPARE(page()->helpPage(), QString("Vanilla-platform"));
        QTRY_VERIFY_WITH_TIMEOUT(page()->selectedVersion(), 10000);
        QCOMPARE(page()->selectedVersion()->descriptor(), QString("1.20.1"));
        QCOMPARE(placeholder(), QString("1.20.1"));
        QVERIFY(okButton()->isEnabled());
        QCOMPARE(loaders()->emptyText(), QString("No mod loader is selected."));
    }

    void typeBoxesFilterTheGameVersions_data()
    {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("releases, the start")
            << QStringList{"releaseFilter"} << QStringList{"1.20.1", "1.20", "1.19", "1.13.2"};
        QTest::newRow("all cleared: every version")
            << QStringList{} << QStringList{"23w31a", "1.20.1", "1.20", "1.19", "1.13.2", "b1.7.3", "a1.2.6"};
        QTest::newRow("only betas") << QStringList{"betaFilter"} << QStringList{"b1.7.3"};
        QTest::newRow("snapshots and alphas")
            << QStringList{"snapshotFilter", "alphaFilter"} << QStringList{"23w31a", "a1.2.6"};
        QTest::newRow("experiments only: none here") << QStringList{"experimentsFilter"} << QStringList{};
    }
    void typeBoxesFilterTheGameVersions()
    {
        QFETCH(QStringList, checked);
        QFETCH(QStringList, shown);
        QVERIFY(listLoaded(games()));
        for (const QString box : {"releaseFilter", "snapshotFilter", "betaFilter", "alphaFilter", "experimentsFilter"})
            widget<QCheckBox>(box)->setChecked(checked.contains(box));
        QCOMPARE(VersionChooserRows::shown(games()), shown);
    }

    void loaderChoiceFiltersTheLoaderVersions_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("loaderButton");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("emptyText");
        const QString forge = "net.minecraftforge";
        const QString fabric = "net.fabricmc.fabric-loader";
        QTest::newRow("Forge for 1.20.1") << "1.20.1"
                                          << "forgeFilter" << forge << QStringList{"47.1.0", "47.0.0"}
                                          << "No versions are currently available for Minecraft 1.20.1";
        QTest::newRow("Forge for 1.20") << "1.20"
                                        << "forgeFilter" << forge << QStringList{"46.0.0"}
                                        << "No versions are currently available for Minecraft 1.20";
        QTest::newRow("Fabric below 1.14")
            << "1.13.2"
            << "fabricFilter" << fabric << QStringList{} << "No versions are currently available for Minecraft 1.13.2";
        QTest::newRow("Fabric from 1.14: versions without a game")
            << "1.20.1"
            << "fabricFilter" << fabric << QStringList{"0.14.21", "0.14.20"}
            << "No versions are currently available for "
               "Minecraft 1.20.1";
        QTest::newRow("NeoForge without versions")
            << "1.20.1"
            << "neoForgeFilter"
            << "net.neoforged" << QStringList{} << "No versions are currently available for Minecraft 1.20.1";
    }
    void loaderChoiceFiltersTheLoaderVersions()
    {
        QFETCH(QString, game);
        QFETCH(QString, loaderButton);
        QFETCH(QString, uid);
        QFETCH(QStringList, shown);
        QFETCH(QString, emptyText);
        QVERIFY(chooseGameAndLoader(game, loaderButton));
        QCOMPARE(page()->selectedLoader(), uid);
        QTRY_COMPARE_WITH_TIMEOUT(VersionChooserRows::shown(loaders()), shown, 5000);
        QCOMPARE(loaders()->emptyText(), emptyText);
        QCOMPARE(loaders()->isEmptyShown(), shown.isEmpty());
        QCOMPARE(loaders()->view()->accessibleDescription(), emptyText);
    }

    void suggestionFollowsTheLoaderChoice()
    {
        QVERIFY(chooseGameAndLoader("1.20.1", "forgeFilter"));
        // The recommended loader version comes preselected.
        QTRY_VERIFY_WITH_TIMEOUT(page()->selectedLoaderVersion(), 5000);
        QCOMPARE(page()->selectedLoaderVersion()->descriptor(), QString("47.1.0"));
        QVERIFY(VersionChooserRows::choose(loaders(), "47.0.0"));
        QCOMPARE(placeholder(), QString("1.20.1"));
        QVERIFY(okButton()->isEnabled());

        // "None" empties the loader list, and the next suggestion carries no loader.
        widget<QRadioButton>("noneFilter")->setChecked(true);
        QCOMPARE(VersionChooserRows::shown(loaders()), QStringList());
        QCOMPARE(loaders()->emptyText(), QString("No mod loader is selected."));
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        auto* vanilla = dynamic_cast<VanillaCreationTask*>(task.get());
        QVERIFY(vanilla);
        QVERIFY(!vanilla->usingLoader());
        QCOMPARE(vanilla->gameVersion()->descriptor(), QString("1.20.1"));
    }

    void eachLoaderComesWithItsRecommendedVersion()
    {
        QVERIFY(chooseGameAndLoader("1.20.1", "forgeFilter"));
        QTRY_COMPARE_WITH_TIMEOUT(
            page()->selectedLoaderVersion() ? page()->selectedLoaderVersion()->descriptor() : QString(),
            QString("47.1.0"), 5000);
        // Fabric's list loads only now.
        QVERIFY(chooseGameAndLoader("1.20.1", "fabricFilter"));
        QTRY_COMPARE_WITH_TIMEOUT(
            page()->selectedLoaderVersion() ? page()->selectedLoaderVersion()->descriptor() : QString(),
            QString("0.14.21"), 5000);
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        auto* vanilla = dynamic_cast<VanillaCreationTask*>(task.get());
        QVERIFY(vanilla && vanilla->usingLoader());
        QCOMPARE(vanilla->loaderUid(), QString("net.fabricmc.fabric-loader"));
        QCOMPARE(vanilla->loaderVersion()->descriptor(), QString("0.14.21"));
    }

    void okCreatesTheChosenInstance()
    {
        QVERIFY(chooseGameAndLoader("1.20.1", "forgeFilter"));
        QVERIFY(VersionChooserRows::choose(loaders(), "47.0.0"));
        QVERIFY(okButton()->isEnabled());
        okButton()->click();
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));

        auto* task = m_dialog->extractTask();
        QVERIFY(task);
        QCOMPARE(task->name(), QString("1.20.1"));
        QSignalSpy selected(m_launcher->instances(), &InstanceList::instanceSelectRequest);
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QVERIFY(runToEnd(staging.get(), 20000));
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        QCOMPARE(selected.count(), 1);
        const QString id = selected.first().first().toString();
        QVERIFY(m_launcher->instances()->getInstanceById(id));
        QCOMPARE(m_launcher->instances()->getInstanceById(id)->name(), QString("1.20.1"));
        QCOMPARE(m_launcher->componentsOnDisk(id),
                 (QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.0.0"}));
    }

    void loaderRefreshReloadsOnlyAChosenLoader()
    {
        QVERIFY(chooseGameAndLoader("1.20.1", "forgeFilter"));
        auto* refresh = widget<QPushButton>("loaderRefreshBtn");
        const QString forgeList = "net.minecraftforge/index.json";
        widget<QRadioButton>("noneFilter")->setChecked(true);
        const int before = m_launcher->meta()->requestCount(forgeList);
        refresh->click();
        QTest::qWait(50);
        QCOMPARE(m_launcher->meta()->requestCount(forgeList), before);

        widget<QRadioButton>("forgeFilter")->setChecked(true);
        refresh->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_launcher->meta()->requestCount(forgeList) > before, 5000);
    }

    void reopeningResendsTheSuggestionWithoutReloading()
    {
        QTRY_VERIFY_WITH_TIMEOUT(page()->selectedVersion(), 10000);
        const int gameListRequests = m_launcher->meta()->requestCount("net.minecraft/index.json");
        BaseVersionList* gameList = games()->list();
        // Withdrawn while the page is closed: closing sends nothing.
        page()->closed();
        m_dialog->setSuggestedPack(QString(), nullptr);
        QVERIFY(!okButton()->isEnabled());
        page()->opened();
        QVERIFY(okButton()->isEnabled());
        QCOMPARE(placeholder(), QString("1.20.1"));
        QCOMPARE(games()->list(), gameList);
        QTest::qWait(50);
        QCOMPARE(m_launcher->meta()->requestCount("net.minecraft/index.json"), gameListRequests);
    }
};

QUILL_TEST(CustomPageTest)
#include "CustomPageTest.moc"
