/*
 * Checks the dialog that adds a mod loader to an instance, from the page it opens on to the
 * component left in the pack. Each test writes a pack file into a fresh instance, loads it, and
 * builds the dialog on the resulting components without showing it. Version lists load
 * asynchronously, so a page must be waited for before its rows or the OK button mean anything.
 * Accepting starts a resolution task on the same components, which has to end before the result is
 * read or the instance is destroyed.
 */
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "GameCreationFixture.h"
#include "PackRead.h"
#include "TestRegistry.h"
#include "VersionChooserRows.h"
#include "ui/dialogs/InstallLoaderDialog.h"
#include "ui/dialogs/InstallLoaderPage.h"
#include "ui/framework/PageContainer.h"
#include "versionmodel/ComponentUpdateTask.h"

namespace {}  // namespace

// Adding a mod loader to an instance's components: one page per loader, OK only with a version chosen.
class InstallLoaderDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // Opened through the launcher fixture, so it must be destroyed before it. cleanup() does so
    // explicitly, and the declaration order gives the same result if cleanup() is not reached.
    std::unique_ptr<MinecraftInstance> m_instance;

    // Borrowed from the instance: valid only between init() and cleanup().
    PackProfile* components() const { return m_instance->getPackProfile(); }
    // Gives the instance a pack file with the game version and, when a version is given, a disabled Fabric
    // loader, as a resolved instance keeps them, and loads it.
    bool useComponents(const QString& game, const QString& disabledFabric = {})
    {
        QJsonArray list{
            QJsonObject{{"uid", "net.minecraft"}, {"version", game}, {"cachedVersion", game}, {"important", true}}};
        // Without a version no loader entry is written at all, which differs from a disabled one:
        // fabric() then gives "none".
        if (!disabledFabric.isEmpty())
            list.append(QJsonObject{{"uid", "net.fabricmc.fabric-loader"},
                                    {"version", disabledFabric},
                                    {"cachedVersion", disabledFabric},
                                    {"disabled", true}});
        QFile file(m_instance->instanceRoot() + "/ovx-pack.json");
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QJsonDocument(QJsonObject{{"formatVersion", 1}, {"components", list}}).toJson());
        // Closed before reading, so that buffered bytes are on disk when the pack is loaded from
        // the same path.
        file.close();
        // A successful read is not enough: the game version must also have come through, since the
        // pages filter their loaders by it.
        return readPack(*components()).success && components()->getComponentVersion("net.minecraft") == game;
    }
    // Null if the selected page is of another type.
    static InstallLoaderPage* selectedPage(InstallLoaderDialog& dialog)
    {
        return dynamic_cast<InstallLoaderPage*>(dialog.container()->selectedPage());
    }
    // Runs the event loop until the list is loaded and the progress bar has been hidden, and
    // returns false after ten seconds. isHidden() is used because the dialog is never shown:
    // isVisible() would be false from the start and prove nothing.
    static bool pageLoaded(InstallLoaderPage* page)
    {
        return QTest::qWaitFor(
            [&] {
                return page->list() && page->list()->isLoaded() &&
                       page->findChild<QProgressBar*>("sneakyProgressBar")->isHidden();
            },
            10000);
    }
    static QPushButton* ok(InstallLoaderDialog& dialog) { return dialog.buttonBox()->button(QDialogButtonBox::Ok); }
    // Puts version and state into one string, so one comparison checks both: "0.14.20 disabled",
    // "0.14.21" when enabled, or "none" when the component is absent.
    QString fabric() const
    {
        const auto component = components()->getComponent("net.fabricmc.fabric-loader");
        return component ? component->getVersion() + (component->isEnabled() ? "" : " disabled") : QString("none");
    }
    // The resolution that accepting starts ends before the instance goes.
    bool resolutionEnded() const
    {
        // Waiting this way keeps the event loop running, which the task may need in order to
        // finish.
        return QTest::qWaitFor([&] { return !components()->getCurrentTask(); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        m_instance = m_launcher->games().open("modded");
    }
    void cleanup()
    {
        m_instance.reset();
        m_launcher.reset();
    }

    void pagesAndTheOpeningPage_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("opened");
        // With no uid, or one that matches no page, the dialog falls back to its first page.
        QTest::newRow("no uid") << QString() << "NeoForge";
        QTest::newRow("unknown uid") << "org.example.none"
                                     << "NeoForge";
        QTest::newRow("Fabric") << "net.fabricmc.fabric-loader"
                                << "Fabric";
    }
    void pagesAndTheOpeningPage()
    {
        QFETCH(QString, uid);
        QFETCH(QString, opened);
        QVERIFY(useComponents("1.20.1"));
        InstallLoaderDialog dialog(components(), uid);
        QCOMPARE(dialog.windowTitle(), QString("Install Loader"));
        QStringList names;
        QStringList ids;
        for (BasePage* page : dialog.container()->getPages()) {
            names.append(page->displayName());
            ids.append(page->id());
        }
        // The order matters as well as the content, because the first entry is the fallback page.
        QCOMPARE(names, (QStringList{"NeoForge", "Forge", "Fabric", "Quilt", "LiteLoader"}));
        QCOMPARE(ids, (QStringList{"net.neoforged", "net.minecraftforge", "net.fabricmc.fabric-loader",
                                   "org.quiltmc.quilt-loader", "com.mumfrey.liteloader"}));
        QCOMPARE(dialog.container()->selectedPage()->displayName(), opened);
        // Checked right after construction, without waiting for a list, so even the Fabric row has
        // no version chosen yet.
        QVERIFY(!ok(dialog)->isEnabled());
    }

    void pagesListTheLoadersForTheGame_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Forge for 1.20.1") << "1.20.1"
                                          << "net.minecraftforge" << QStringList{"47.1.0", "47.0.0"};
        QTest::newRow("Forge for 1.13.2") << "1.13.2"
                                          << "net.minecraftforge" << QStringList{"25.0.0"};
        QTest::newRow("Fabric for 1.20.1: made for it or for any game")
            << "1.20.1"
            << "net.fabricmc.fabric-loader" << QStringList{"0.14.21", "0.14.20", "0.1.0"};
        // An empty list is the expected result here, not a load failure: the page must still
        // report itself as loaded.
        QTest::newRow("Fabric below 1.14") << "1.13.2"
                                           << "net.fabricmc.fabric-loader" << QStringList{};
    }
    void pagesListTheLoadersForTheGame()
    {
        QFETCH(QString, game);
        QFETCH(QString, uid);
        QFETCH(QStringList, shown);
        QVERIFY(useComponents(game));
        InstallLoaderDialog dialog(components(), uid);
        InstallLoaderPage* page = selectedPage(dialog);
        QVERIFY(pageLoaded(page));
        // Polled even after the page has loaded, since the rows may settle a little later than the
        // list.
        QTRY_COMPARE_WITH_TIMEOUT(VersionChooserRows::shown(page), shown, 5000);
        // The text is compared in each row of data, including those where versions are shown and
        // it would not be displayed.
        QCOMPARE(page->emptyText(), QString("No versions are currently available for Minecraft %1").arg(game));
        // Nothing was clicked, so a page with rows must have preselected one. Forge for 1.20.1
        // therefore enables OK, while Fabric for 1.13.2 has no rows and keeps it disabled.
        QCOMPARE(ok(dialog)->isEnabled(), !shown.isEmpty());
    }

    void okFollowsTheSelectedPage()
    {
        QVERIFY(useComponents("1.20.1"));
        InstallLoaderDialog dialog(components(), "net.neoforged");
        QVERIFY(pageLoaded(selectedPage(dialog)));
        // The page has finished loading by now, so OK is disabled for want of a chosen version and
        // not because the list is still on its way.
        QVERIFY(!ok(dialog)->isEnabled());
        dialog.container()->selectPage("net.minecraftforge");
        QVERIFY(pageLoaded(selectedPage(dialog)));
        QTRY_VERIFY_WITH_TIMEOUT(ok(dialog)->isEnabled(), 5000);
        // No version is installed for this loader, so the preselected one is the first of the two
        // listed for 1.20.1, 47.1.0 ahead of 47.0.0.
        QCOMPARE(selectedPage(dialog)->selectedVersion()->descriptor(), QString("47.1.0"));
        dialog.container()->selectPage("net.neoforged");
        // The version still chosen on the other page must not count: OK depends on the page in
        // front.
        QVERIFY(!ok(dialog)->isEnabled());
    }

    void acceptingReenablesTheLoaderAtTheNewVersion()
    {
        QVERIFY(useComponents("1.20.1", "0.14.20"));
        // Confirms the starting state, so that the final check proves a change in both version and
        // enabled state.
        QCOMPARE(fabric(), QString("0.14.20 disabled"));
        InstallLoaderDialog dialog(components(), "net.fabricmc.fabric-loader");
        InstallLoaderPage* page = selectedPage(dialog);
        QVERIFY(pageLoaded(page));
        // The installed version comes preselected.
        QTRY_COMPARE_WITH_TIMEOUT(page->selectedVersion() ? page->selectedVersion()->descriptor() : QString(),
                                  QString("0.14.20"), 5000);
        // Moves away from the preselected version; accepting 0.14.20 would not show that the
        // choice is applied.
        QVERIFY(VersionChooserRows::choose(page, "0.14.21"));
        ok(dialog)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The click closes the dialog at once, but the resolution goes on. Reading the component
        // earlier could catch it halfway.
        QVERIFY(resolutionEnded());
        // The missing " disabled" suffix shows that the loader was enabled again along with the
        // update.
        QCOMPARE(fabric(), QString("0.14.21"));
    }

    void cancelChangesNothing()
    {
        QVERIFY(useComponents("1.20.1", "0.14.20"));
        InstallLoaderDialog dialog(components(), "net.fabricmc.fabric-loader");
        InstallLoaderPage* page = selectedPage(dialog);
        QVERIFY(pageLoaded(page));
        // A different version is chosen first, so that cancelling has a pending change to discard.
        QVERIFY(VersionChooserRows::choose(page, "0.14.21"));
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(fabric(), QString("0.14.20 disabled"));
        // Accepting would have started a resolution, so the absence of a task shows that
        // cancelling started none. It also means nothing needs waiting for before cleanup().
        QVERIFY(!components()->getCurrentTask());
    }
};

QUILL_TEST(InstallLoaderDialogTest)
#include "InstallLoaderDialogTest.moc"
