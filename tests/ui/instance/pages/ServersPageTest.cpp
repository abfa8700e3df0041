/*
 * Runs ServersPage against an instance whose servers.dat the tests write themselves, with a fake
 * DNS and a recorder in place of a real launch. The fixture writes the file first, then builds and
 * opens the page and waits for the model's read, so a test starts with its rows loaded. From there
 * a test triggers actions or types into fields, and compares the page's current row, the view and
 * the model, which have to agree. Some tests also switch the instance between running and stopped,
 * or change the file or the model behind the page.
 */
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "FakeStatusServer.h"
#include "InstanceFixture.h"
#include "LogCapture.h"
#include "MessageBoxAnswerer.h"
#include "NbtBytes.h"
#include "TestFiles.h"
#include "TestGameInstance.h"
#include "TestRegistry.h"
#include "launch/MinecraftTarget.h"
#include "servers/ServersModel.h"
#include "ui/instance/pages/ServersPage.h"
#include "ui/widgets/WideBar.h"
#include "util/MainThreadCheck.h"

using namespace NbtBytes;

namespace {
// Every server gets an address made from its name: "a" becomes name "a" and ip "a.test", so one
// string identifies both fields in the checks.
QByteArray serversFile(const QStringList& names)
{
    // In NBT, 9 is the tag type of a list and 10 that of its compound elements. The count has to
    // equal the number of compounds appended below, or a reader would misjudge where the list
    // ends.
    QByteArray list = named(9, "servers") + QByteArray(1, 10) + i32(int(names.size()));
    // List elements carry no type or name of their own, so an entry is just its two string tags
    // and the zero byte that ends a compound.
    for (const QString& name : names)
        list += stringTag("name", name.toUtf8()) + stringTag("ip", name.toUtf8() + ".test") + QByteArray(1, 0);
    return root(list);
}
// The tool bar's own entry for an action, or null when the bar does not show the action.
QAction* barEntryOf(WideBar* bar, const QString& text)
{
    // An entry whose widget is no button, such as a separator, gives a null cast and is skipped.
    for (QAction* entry : bar->actions()) {
        if (auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(entry));
            button && button->text() == text)
            return entry;
    }
    return nullptr;
}
}  // namespace

class ServersPageTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        explicit Fixture(const QStringList& servers = {}, bool running = false)
        {
            const QString root = instances.makeInstance("inst");
            instance = std::make_unique<TestGameInstance>(instances.globalSettings(), root);
            // Without names no servers.dat is written at all, which is not the same as a file with
            // an empty list.
            if (!servers.isEmpty())
                writeFile(instance->gameRoot() + "/servers.dat", serversFile(servers));
            // Set before the page is built, so that the page meets the running state at its start
            // and not as a later change.
            instance->setRunning(running);
            GameSettingsServices services;
            services.globalSettings = instances.globalSettings();
            services.serverDns = &dns;
            // Joining only records its target here; the tests read it back from targets.
            services.launchWithTarget = [this](BaseInstance*, std::shared_ptr<MinecraftTarget> target) {
                targets.append(target);
            };
            page = std::make_unique<ServersPage>(instance.get(), services);
            // The spy has to listen before opened() starts the read. Its wait() also runs the
            // event loop, which lets results from the pool reach the main thread.
            QSignalSpy read(page->model(), &ServersModel::readFinished);
            page->opened();
            // The page shows the servers once the pool has read them.
            read.wait(10000);
            view = page->findChild<QTreeView*>("serversView");
        }
        QAction* action(const char* name) const { return page->findChild<QAction*>(name); }
        QLineEdit* line(const char* name) const { return page->findChild<QLineEdit*>(name); }
        void select(int row) const
        {
            // Sets the current index and replaces the selection with the whole row, as a plain
            // click on a row would.
            view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        QStringList enabledActions() const
        {
            QStringList names;
            // Names come back in the order of this list, whatever the tool bar's order, so
            // expected lists must follow it.
            for (const char* name :
                 {"actionAdd", "actionRemove", "actionMove_Up", "actionMove_Down", "actionJoin", "actionRefresh"}) {
                if (action(name)->isEnabled())
                    names.append(name);
            }
            return names;
        }

        // Members are destroyed in reverse order: the page goes before the instance and the DNS it
        // was given pointers to, and the instance before the fixture that made its folder.
        InstanceFixture instances;
        FakeServerDns dns;
        std::unique_ptr<TestGameInstance> instance;
        std::unique_ptr<ServersPage> page;
        QTreeView* view = nullptr;
        QList<std::shared_ptr<MinecraftTarget>> targets;
    };

private slots:
    void nothingSelected()
    {
        Fixture f({"a", "b"});
        QCOMPARE(f.enabledActions(), (QStringList{"actionAdd", "actionRefresh"}));
        QVERIFY(f.line("nameLine")->text().isEmpty());
        QVERIFY(!f.line("nameLine")->isEnabled());
        QCOMPARE(f.page->findChild<QComboBox*>("resourceComboBox")->currentText(), QStringLiteral("Ask to download"));
    }

    void addGoesAfterTheSelection_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("added");
        // A selected value of -1 means that the test makes no selection.
        QTest::newRow("none selected: first") << -1 << 0;
        QTest::newRow("row 2 selected: row 3") << 2 << 3;
    }
    void addGoesAfterTheSelection()
    {
        QFETCH(int, selected);
        QFETCH(int, added);
        Fixture f({"a", "b", "c", "d"});
        if (selected >= 0)
            f.select(selected);
        f.action("actionAdd")->trigger();
        // The page's row and the view's index are compared separately, since either could stay
        // behind when a row is inserted.
        QCOMPARE(f.page->currentRow(), added);
        QCOMPARE(f.view->currentIndex().row(), added);
        QCOMPARE(f.page->model()->serverAt(added)->name, QStringLiteral("Minecraft Server"));
        QCOMPARE(f.line("nameLine")->text(), QStringLiteral("Minecraft Server"));
    }

    void editsReachTheModel()
    {
        Fixture f({"a"});
        f.select(0);
        // The typed letter lands behind the existing text, so "a" becomes "ax", and the model has
        // it without any save or loss of focus.
        QTest::keyClicks(f.line("nameLine"), "x");
        QCOMPARE(f.page->model()->serverAt(0)->name, QStringLiteral("ax"));
        f.page->findChild<QComboBox*>("resourceComboBox")->setCurrentIndex(2);
        QCOMPARE(f.page->model()->serverAt(0)->acceptsTextures, Server::AcceptsTextures::Refuse);
    }

    // While the game runs the page follows its file, read on the pool, and the chosen server stays chosen.
    void theGamesChangesKeepTheChosenServer()
    {
        Fixture f({"a", "b"}, true);
        f.select(1);
        LogCapture log;
        const QString file = f.instance->gameRoot() + "/servers.dat";
        // The game writes its file by replacing it.
        writeFile(file + ".new", serversFile({"new", "a", "b"}));
        // QFile::rename does not overwrite an existing file, so the old one has to go first. For a
        // moment there is no servers.dat.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(file + ".new", file));
        QTRY_COMPARE_WITH_TIMEOUT(f.view->model()->rowCount(), 3, 10000);
        // The new entry stands first, so "b" moved from row 1 to row 2 and the selection has to
        // move with it.
        QCOMPARE(f.view->selectionModel()->currentIndex().row(), 2);
        QCOMPARE(f.line("nameLine")->text(), QStringLiteral("b"));
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        // Edits after the game ended go to the chosen server.
        f.instance->setRunning(false);
        QTest::keyClicks(f.line("nameLine"), "x");
        QCOMPARE(f.page->model()->serverAt(2)->name, QStringLiteral("bx"));
        // Row 1 was the place of "b" before the file changed. An edit sent to the remembered row
        // would have turned this "a" into "ax".
        QCOMPARE(f.page->model()->serverAt(1)->name, QStringLiteral("a"));
    }

    void whileRunningOnlyRefresh()
    {
        Fixture f({"a"}, true);
        f.select(0);
        QCOMPARE(f.enabledActions(), QStringList{"actionRefresh"});
        QCOMPARE(f.line("nameLine")->text(), QStringLiteral("a"));
        QVERIFY(!f.line("nameLine")->isEnabled());
        // The page has to react to the end of the game by itself: nothing is reopened or selected
        // again before the checks.
        f.instance->setRunning(false);
        QVERIFY(f.action("actionJoin")->isEnabled());
        QVERIFY(f.line("addressLine")->isEnabled());
    }

    void removeAsksFirst()
    {
        Fixture f({"a", "b"});
        f.select(1);
        {
            // The block ends this answerer before the next one is created, so the two answers
            // cannot mix.
            MessageBoxAnswerer answerer({QMessageBox::No});
            f.action("actionRemove")->trigger();
            QCOMPARE(answerer.titles(), QStringList{"Confirm Removal"});
            QVERIFY(answerer.texts().at(0).startsWith("You are about to remove \"b\".\nThis is permanent"));
        }
        QCOMPARE(f.page->model()->rowCount(), 2);
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        f.action("actionRemove")->trigger();
        QCOMPARE(f.page->model()->rowCount(), 1);
    }

    void movesFollowTheServer()
    {
        Fixture f({"a", "b", "c"});
        f.select(0);
        // The first row has nowhere to go up, so the current row stays 0.
        f.action("actionMove_Up")->trigger();
        QCOMPARE(f.page->currentRow(), 0);
        f.action("actionMove_Down")->trigger();
        QCOMPARE(f.page->currentRow(), 1);
        QCOMPARE(f.page->model()->serverAt(1)->name, QStringLiteral("a"));
        // Removing a row above keeps the same server current.
        QVERIFY(f.page->model()->removeRow(0));
        // The list was b, a, c and the removal went through the model, not the page's action. It
        // leaves a, c, so "a" slides from row 1 to row 0.
        QCOMPARE(f.page->currentRow(), 0);
        QCOMPARE(f.page->model()->serverAt(f.page->currentRow())->name, QStringLiteral("a"));
    }

    void joinUsesTheDefaultPort()
    {
        Fixture f({"a"});
        f.select(0);
        f.action("actionJoin")->trigger();
        QCOMPARE(f.targets.size(), 1);
        QCOMPARE(f.targets.at(0)->address, QStringLiteral("a.test"));
        // "a.test" names no port, so Minecraft's default one is filled in.
        QCOMPARE(f.targets.at(0)->port, quint16(25565));
    }

    void openingPingsEveryServer()
    {
        Fixture f({"a"});
        QTRY_COMPARE_WITH_TIMEOUT(f.page->model()->data(f.page->model()->index(0, 2)).toInt(), -1, 5000);
        // Comparing the whole list also catches a second lookup for the same server.
        QCOMPARE(f.dns.hostLookups, QStringList{"a.test"});
    }

    void toolBarVisibilityIsKept()
    {
        Fixture f({"a"});
        auto* bar = f.page->findChild<WideBar*>("toolBar");
        const QByteArray initial = bar->getVisibilityState();
        QAction* moveUp = barEntryOf(bar, "Move Up");
        QVERIFY(moveUp);
        moveUp->setVisible(false);
        const QByteArray hidden = bar->getVisibilityState();
        QVERIFY(hidden != initial);
        // The next page shares only the instance, the settings and the DNS with this one, so the
        // hidden entry has to be stored outside the page by now.
        f.page->closed();
        GameSettingsServices services;
        services.globalSettings = f.instances.globalSettings();
        services.serverDns = &f.dns;
        f.page = std::make_unique<ServersPage>(f.instance.get(), services);
        f.page->opened();
        QCOMPARE(f.page->findChild<WideBar*>("toolBar")->getVisibilityState(), hidden);
    }
};

QUILL_TEST(ServersPageTest)
#include "ServersPageTest.moc"
