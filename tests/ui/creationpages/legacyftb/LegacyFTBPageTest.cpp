/*
 * Drives the legacy FTB page against a loopback server that plays the pack host, from fetching the
 * lists to installing a pack. LegacyFTBPageTest opens the page in a dialog with just one other
 * page and looks at its widgets, at the requests the server counted, at the codes file and at the
 * task the dialog holds. LegacyFTBPageInstallTest takes such a task from a confirmed dialog and
 * runs it through the instance list. Replies, pool work and modal boxes come later than the call
 * that causes them, so answers are set up before the click and results are polled.
 */
#include <QComboBox>
#include <QDirIterator>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include "ArchiveFixture.h"
#include "BrowserCatcher.h"
#include "CountingRetryPrompt.h"
#include "DiskQueuesSettled.h"
#include "FakeLegacyFtbServer.h"
#include "GameCreationFixture.h"
#include "InstanceFixture.h"
#include "MainThreadCalls.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "NewInstanceDialogFixture.h"
#include "SkinImages.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "meta/MetaContext.h"
#include "modpacks/legacyftb/LegacyFTBPackInstallTask.h"
#include "net/HttpMetaCache.h"
#include "settings/SettingsObject.h"
#include "tasks/DurableWrites.h"
#include "ui/creationpages/import/ImportPage.h"
#include "ui/creationpages/legacyftb/LegacyFTBPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"

using Attributes = FakeLegacyFtbServer::Attributes;

namespace {
// Types `text` into the next input dialog and confirms it.
void answerLegacyFtbInput(const QString& text)
{
    // Call this before the click that opens the dialog: a modal dialog holds up the clicking code
    // in its own event loop, where only a timer like this one still runs.
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, text] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QInputDialog*>(widget); dialog && dialog->isVisible()) {
                dialog->setTextValue(text);
                dialog->accept();
                // One answer per call. The timer has no parent and deletes itself once it has
                // answered.
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(20);
    // Gives up after 5 seconds, so an unused answer does not linger and type into the dialog of a
    // later test. The timer is also the context object, so nothing is called if it is already
    // gone.
    QTimer::singleShot(5000, timer, &QObject::deleteLater);
}

// The codes file once the writes asked for have landed: it is written on the pool.
QByteArray landed(const QString& path)
{
    // On a timeout the text returned matches no expected content, so a polling comparison simply
    // tries again and a failing one shows why.
    if (!DurableWrites::waitForAll(10000) || !diskQueuesSettled())
        return "<still being written>";
    return readFile(path);
}

// For comparisons where the order of the codes in the file is not what is tested. Empty lines are
// dropped, so a newline at the end makes no difference.
QStringList legacyFtbSortedLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(landed(path)).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

}  // namespace

// The legacy FTB page of the new-instance dialog: its three lists, the private pack codes, and the install
// it suggests for the chosen pack and version.
class LegacyFTBPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NewInstanceDialogFixture> m_fixture;
    // Built on the fixture's HTTP server, so it has to be destroyed before m_fixture.
    std::unique_ptr<FakeLegacyFtbServer> m_ftb;

    QString codeFile() const { return m_fixture->net->dir()->filePath("private_packs.txt"); }
    LegacyFTB::Page* page() const { return m_fixture->page<LegacyFTB::Page>("legacy_ftb"); }
    template <typename T>
    T* widget(const QString& name) const
    {
        // Finds a widget by its object name; null if the name is unknown or the widget is not a T.
        return page()->findChild<T*>(name);
    }
    static QStringList shownNames(QTreeView* view) { return NewInstanceDialogFixture::shownNames(view); }
    QStringList boxItems() const
    {
        auto* box = widget<QComboBox>("versionSelectionBox");
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // The page asks for both lists when it opens, so both are always served; the third-party one
    // is empty unless given.
    void serveLists(const QList<Attributes>& publicPacks, const QList<Attributes>& thirdParty = {})
    {
        m_ftb->serve("static/modpacks.xml", FakeLegacyFtbServer::packList(publicPacks));
        m_ftb->serve("static/thirdparty.xml", FakeLegacyFtbServer::packList(thirdParty));
    }
    // Waits for at least the given number of rows. With 0 it returns as soon as the page is
    // selected, and the lists may still be on their way.
    bool openAndWait(const QString& list, int rows)
    {
        m_fixture->dialog->container()->selectPage("legacy_ftb");
        auto* view = widget<QTreeView>(list);
        return QTest::qWaitFor([view, rows] { return view->model()->rowCount() >= rows; }, 5000);
    }
    void select(const QString& list, int row)
    {
        auto* view = widget<QTreeView>(list);
        // Changing the current index stands for the player's click; the row is counted in the
        // view's sorted and filtered order.
        view->setCurrentIndex(view->model()->index(row, 0));
    }
    // Takes the task out of the dialog, so a second call finds one only if the page has made a new
    // suggestion in between. Null means there was no task or one of another kind.
    std::unique_ptr<LegacyFTB::PackInstallTask> suggested() const
    {
        std::unique_ptr<InstanceTask> task(m_fixture->dialog->extractTask());
        // Checked before release(), so that a task of another type is still owned and is deleted
        // on return.
        if (!dynamic_cast<LegacyFTB::PackInstallTask*>(task.get()))
            return nullptr;
        return std::unique_ptr<LegacyFTB::PackInstallTask>(static_cast<LegacyFTB::PackInstallTask*>(task.release()));
    }
    // The import page is there to give the tests a page to switch to and come back from.
    void makeDialog()
    {
        const PackServices services{m_fixture->net->context(), m_fixture->metadata.get(), nullptr, nullptr};
        // Copied into the page maker, so the path does not depend on this function's locals or on
        // the fixture being asked again.
        const QString codes = codeFile();
        m_fixture->dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, m_fixture->icons.get(), m_fixture->data->globalSettings()},
            QList<NewInstancePageMaker>{
                [services](NewInstanceSuggestions* dialog) -> BasePage* { return new ImportPage(dialog, services); },
                [services, codes](NewInstanceSuggestions* dialog) -> BasePage* {
                    return new LegacyFTB::Page(dialog, services, codes);
                }},
            QString());
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<NewInstanceDialogFixture>();
        QVERIFY(m_fixture->start("FTBPacks"));
        m_ftb = std::make_unique<FakeLegacyFtbServer>(*m_fixture->server());
        // The net context is set up for the fake server before the dialog is made, so that the
        // page cannot ask for a list earlier.
        m_ftb->install(*m_fixture->net->context());
        makeDialog();
        QVERIFY(page());
    }
    void cleanup()
    {
        // The dialog goes while the server, net context and icon list it uses are still alive.
        m_fixture->dialog.reset();
        m_ftb.reset();
        m_fixture.reset();
    }

    void theListsAreFetchedOnceIntoTheirTabs()
    {
        serveLists({{{"name", "Public One"}, {"version", "1"}}}, {{{"name", "Third One"}, {"version", "1"}}});
        QCOMPARE(page()->displayName(), QString("FTB Legacy"));
        QVERIFY(openAndWait("publicPackList", 1));
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(widget<QTreeView>("thirdPartyPackList")), QStringList{"Third One"}, 5000);
        QCOMPARE(shownNames(widget<QTreeView>("publicPackList")), QStringList{"Public One"});
        m_fixture->dialog->container()->selectPage("import");
        m_fixture->dialog->container()->selectPage("legacy_ftb");
        // Leaves time for a wrongly repeated request to reach the server before the requests are
        // counted.
        QTest::qWait(100);
        QCOMPARE(m_ftb->requestCount("static/modpacks.xml"), 1);
        QCOMPARE(m_ftb->requestCount("static/thirdparty.xml"), 1);
    }

    void theVersionBoxOffersOldAndCurrentVersions_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("offered");
        // "1.1.0" is already among the old versions and must not be listed twice; "1.2.0" in the
        // next row is not and comes last.
        QTest::newRow("current among the old") << "1.1.0" << QStringList{"1.0.0", "1.1.0"};
        QTest::newRow("current added") << "1.2.0" << QStringList{"1.0.0", "1.1.0", "1.2.0"};
    }
    void theVersionBoxOffersOldAndCurrentVersions()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, offered);
        serveLists({{{"name", "Pack"}, {"oldVersions", "1.0.0;1.1.0"}, {"version", current}}});
        QVERIFY(openAndWait("publicPackList", 1));
        select("publicPackList", 0);
        QCOMPARE(boxItems(), offered);
        // The first entry is preselected, which is the oldest version and not the current one.
        QCOMPARE(widget<QComboBox>("versionSelectionBox")->currentText(), QString("1.0.0"));
        auto first = suggested();
        QVERIFY(first);
        QCOMPARE(first->name(), QString("Pack 1.0.0"));
        // Index 1 is "1.1.0" in both data rows, so the same name is expected below.
        widget<QComboBox>("versionSelectionBox")->setCurrentIndex(1);
        auto second = suggested();
        QVERIFY(second);
        QCOMPARE(second->name(), QString("Pack 1.1.0"));
    }

    void aBrokenPackGivesNoTask()
    {
        // With neither a version nor old versions there is nothing to install. The pack can still
        // be selected and its author is still shown.
        serveLists({{{"name", "Broken"}, {"author", "Someone"}}});
        QVERIFY(openAndWait("publicPackList", 1));
        select("publicPackList", 0);
        QVERIFY(!suggested());
        QVERIFY(widget<QTextBrowser>("publicPackDescription")->toPlainText().contains("Someone"));
    }

    void comingBackResendsTheSuggestion()
    {
        serveLists({{{"name", "Pack"}, {"version", "1.0"}}});
        QVERIFY(openAndWait("publicPackList", 1));
        select("publicPackList", 0);
        // This also empties the dialog, so the last check passes only if the page suggests the
        // pack again when it is reopened.
        QVERIFY(suggested());
        m_fixture->dialog->container()->selectPage("import");
        m_fixture->dialog->container()->selectPage("legacy_ftb");
        QVERIFY(suggested());
    }

    void switchingTabsWithdrawsTheSuggestion()
    {
        serveLists({{{"name", "Pack"}, {"version", "1.0"}}}, {{{"name", "Other"}, {"version", "1.0"}}});
        QVERIFY(openAndWait("publicPackList", 1));
        select("publicPackList", 0);
        QCOMPARE(boxItems(), QStringList{"1.0"});
        // Tab 0 holds the public packs, tab 1 the third-party ones and tab 2 the private ones.
        // Nothing is selected on the new tab, so the version box has to empty and the task has to
        // go.
        widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
        QVERIFY(boxItems().isEmpty());
        QVERIFY(!suggested());
        QVERIFY(!widget<QTreeView>("thirdPartyPackList")->currentIndex().isValid());
    }

    void sortingAndSearching()
    {
        serveLists({{{"name", "Beta"}, {"version", "1"}, {"mcVersion", "1.12.2"}},
                    {{"name", "Alpha"}, {"version", "1"}, {"mcVersion", "1.6.4"}},
                    {{"name", "Gamma"}, {"version", "1"}, {"mcVersion", "1.7.10"}}},
                   {{{"name", "Zed"}, {"version", "1"}, {"mcVersion", "1.12.2"}},
                    {{"name", "Alpha Two"}, {"version", "1"}, {"mcVersion", "1.6.4"}}});
        QVERIFY(openAndWait("publicPackList", 3));
        auto* publicList = widget<QTreeView>("publicPackList");
        auto* thirdParty = widget<QTreeView>("thirdPartyPackList");
        // The lists come in separate replies; without this wait the later checks on the
        // third-party names could meet an empty list.
        QTRY_COMPARE_WITH_TIMEOUT(thirdParty->model()->rowCount(), 2, 5000);
        QCOMPARE(widget<QComboBox>("sortByBox")->currentText(), QString("Sort by Game Version"));
        // Newest game version first, compared number by number: 1.12.2, 1.7.10, 1.6.4. Compared as
        // text, 1.12.2 would come last, because "1" sorts before "6" and "7".
        QCOMPARE(shownNames(publicList), (QStringList{"Beta", "Gamma", "Alpha"}));
        widget<QComboBox>("sortByBox")->setCurrentText("Sort by Name");
        QCOMPARE(shownNames(publicList), (QStringList{"Alpha", "Beta", "Gamma"}));
        // The sort order applies to both lists at once, unlike the search below.
        QCOMPARE(shownNames(thirdParty), (QStringList{"Alpha Two", "Zed"}));

        // The search filters the tab shown, and follows to the next one.
        widget<QLineEdit>("searchEdit")->setText("alpha");
        QCOMPARE(shownNames(publicList), QStringList{"Alpha"});
        QCOMPARE(shownNames(thirdParty), (QStringList{"Alpha Two", "Zed"}));
        widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
        QCOMPARE(shownNames(thirdParty), QStringList{"Alpha Two"});
        QCOMPARE(page()->getSerachTerm(), QString("alpha"));
    }

    void malformedListsAreReported_data()
    {
        QTest::addColumn<bool>("thirdPartyBroken");
        QTest::addColumn<QString>("text");
        // One message covers all the broken lists; each name after the first is put on a line of
        // its own behind a dash.
        QTest::newRow("public") << false << "Failed to download some pack lists: Public Packs";
        QTest::newRow("both") << true << "Failed to download some pack lists: Public Packs\n- Third Party Packs";
    }
    void malformedListsAreReported()
    {
        QFETCH(bool, thirdPartyBroken);
        QFETCH(QString, text);
        m_ftb->serve("static/modpacks.xml", QByteArray("<modpacks"));
        // In the "public" row this list is well formed and holds the pack "T", yet the row count
        // expected at the end is 0: one unreadable list keeps the other from being shown as well.
        m_ftb->serve("static/thirdparty.xml",
                     thirdPartyBroken ? QByteArray("<") : FakeLegacyFtbServer::packList({{{"name", "T"}}}));
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        m_fixture->dialog->container()->selectPage("legacy_ftb");
        // The whole list of texts is compared, so a second box would fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{text}, 5000);
        QCOMPARE(answerer.titles(), QStringList{"Error"});
        QCOMPARE(widget<QTreeView>("thirdPartyPackList")->model()->rowCount(), 0);
    }

    // Lists that fail to come are told once: by the question whether to try again, or else by one box naming
    // what was loaded and the host in the player's words.
    void failedListsAreToldOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("text");
        QTest::newRow("busy")
            << 503 << false
            << "Could not load the FTB pack lists: 127.0.0.1 is busy or having trouble; try again later.";
        // Once the player has been asked whether to retry and has declined, no further box may
        // appear, so the text is not used.
        QTest::newRow("busy, retry declined") << 503 << true << "";
    }
    void failedListsAreToldOnce()
    {
        QFETCH(int, status);
        QFETCH(bool, asked);
        QFETCH(QString, text);
        CountingRetryPrompt prompt;
        if (asked)
            m_fixture->net->context()->prompt = &prompt;
        // The context holds a plain pointer to the local prompt. The guard is declared after the
        // prompt and so runs before it is destroyed, also when a failed check returns early.
        const auto forget = qScopeGuard([this] { m_fixture->net->context()->prompt = nullptr; });
        m_ftb->serveStatus("static/modpacks.xml", status);
        m_ftb->serve("static/thirdparty.xml", FakeLegacyFtbServer::packList({}));
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        m_fixture->dialog->container()->selectPage("legacy_ftb");
        QTRY_VERIFY_WITH_TIMEOUT(m_ftb->requestCount("static/modpacks.xml") > 0, 5000);
        // The first request has only just arrived. This leaves time for the reply, the message and
        // a possible second message before they are counted.
        QTest::qWait(500);
        QCOMPARE(prompt.asked, asked ? 1 : 0);
        QCOMPARE(answerer.texts(), asked ? QStringList() : QStringList{text});
    }

    void addingACodeFetchesAndStoresIt()
    {
        serveLists({});
        m_ftb->serve("static/abc.xml", FakeLegacyFtbServer::packList({{{"name", "Secret"}, {"version", "1"}}}));
        QVERIFY(openAndWait("privatePackList", 0));
        widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
        // Prepared before the click, since the input dialog opens during it.
        answerLegacyFtbInput("abc");
        widget<QPushButton>("addPackBtn")->click();
        // Written once the codes file opened with the page was read.
        QTRY_COMPARE_WITH_TIMEOUT(landed(codeFile()), QByteArray("abc"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(widget<QTreeView>("privatePackList")), QStringList{"Secret"}, 5000);
        QCOMPARE(m_ftb->requestCount("static/abc.xml"), 1);
        select("privatePackList", 0);
        auto task = suggested();
        QVERIFY(task);
    }

    void codesThatAreNotOneNameAreRefused()
    {
        serveLists({});
        QVERIFY(openAndWait("privatePackList", 0));
        // Waits for the requests for the two public lists, so that any request beyond 2 can only
        // come from the refused code.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->net->server()->requests().size(), 2, 5000);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        // The slash would make the code more than one file name in the request path, and the tag
        // shows that the message repeats the code as it was typed.
        answerLegacyFtbInput("<b>a/b");
        widget<QPushButton>("addPackBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), QStringList{"Add FTB pack"}, 5000);
        QVERIFY(answerer.texts().first().startsWith("The pack code <b>a/b is not valid"));
        // A request or a write caused by the code would need a moment to show, so the test waits
        // before it checks that there was neither.
        QTest::qWait(100);
        QCOMPARE(m_fixture->net->server()->requests().size(), 2);
        QVERIFY(!QFile::exists(codeFile()));
    }

    // The player adds a code while the codes file is still being read and closes the dialog: the code is written
    // over the file's once it was read.
    void aCodeAddedWhileReadingOutlivesThePage()
    {
        // The code already stored is what could be lost: writing "abc" without having read the
        // file would overwrite it.
        writeFile(codeFile(), "old");
        serveLists({});
        for (const QString code : {"old", "abc"})
            m_ftb->serve("static/" + code + ".xml",
                         FakeLegacyFtbServer::packList({{{"name", code}, {"version", "1"}}}));
        // The read waits for a pool thread.
        ThreadPoolBlocker pool;
        QVERIFY(pool.isBlocking());
        m_fixture->dialog->container()->selectPage("legacy_ftb");
        widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
        answerLegacyFtbInput("abc");
        widget<QPushButton>("addPackBtn")->click();
        // The page is destroyed while its read is still waiting for a thread, so the rest of the
        // work must not depend on the page.
        m_fixture->dialog.reset();
        // Nothing may be written before the read has run, so the file still has its old content.
        QCOMPARE(readFile(codeFile()), QByteArray("old"));
        pool.release();
        // The new code is merged with what was read: "old" and "abc" together, in any order.
        QCOMPARE(legacyFtbSortedLines(codeFile()), (QStringList{"abc", "old"}));
    }

    // The codes file is read on the pool when the page first opens; each code in it is asked for.
    void openingReadsTheCodesOffTheGuiThread_data()
    {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<QStringList>("shown");
        // A null array stands for no file at all; it is told apart with isNull() below, and the
        // file is then not written.
        QTest::newRow("no codes file") << QByteArray() << QStringList{};
        QTest::newRow("one code") << QByteArray("abc") << QStringList{"Secret"};
    }
    void openingReadsTheCodesOffTheGuiThread()
    {
        QFETCH(QByteArray, codes);
        QFETCH(QStringList, shown);
        if (!codes.isNull())
            writeFile(codeFile(), codes);
        serveLists({{{"name", "Public One"}, {"version", "1"}}});
        m_ftb->serve("static/abc.xml", FakeLegacyFtbServer::packList({{{"name", "Secret"}, {"version", "1"}}}));
        // Created before the page opens so that the opening is covered, and held in an optional so
        // that it can end before the checks below.
        std::optional<MainThreadCalls> calls(std::in_place);
        QVERIFY(openAndWait("publicPackList", 1));
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(widget<QTreeView>("privatePackList")), shown, 5000);
        QTest::qWait(100);
        const QStringList looked = calls->looked();
        calls.reset();
        QVERIFY2(!looked.contains(codeFile()), qPrintable(looked.join('\n')));
        // Each stored code gives one pack here, so the number of names shown is also the number of
        // requests expected: 0 without a file, 1 with the code.
        QCOMPARE(m_ftb->requestCount("static/abc.xml"), shown.size());
    }

    void aCodeThatFailsMayBeForgotten_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("kept");
        // Only the code that failed is up for removal: Yes leaves "good", No leaves both.
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringList{"good"};
        QTest::newRow("no") << int(QMessageBox::No) << QStringList{"abc", "good"};
    }
    void aCodeThatFailsMayBeForgotten()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, kept);
        writeFile(codeFile(), "abc\ngood");
        serveLists({});
        // The 404 makes "abc" fail while "good" loads, so the question has to name the right one
        // of the two.
        m_ftb->serveStatus("static/abc.xml", 404);
        m_ftb->serve("static/good.xml", FakeLegacyFtbServer::packList({{{"name", "Good"}, {"version", "1"}}}));
        MessageBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
        m_fixture->dialog->container()->selectPage("legacy_ftb");
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(),
                                  QStringList{"Failed to download pack information for code abc.\n"
                                              "Should it be removed now?"},
                                  5000);
        QCOMPARE(answerer.titles(), QStringList{"FTB private packs"});
        QCOMPARE(legacyFtbSortedLines(codeFile()), kept);
        // The other code's pack is shown whatever the answer was.
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(widget<QTreeView>("privatePackList")), QStringList{"Good"}, 5000);
    }

    void removingThePackShownAsSelected()
    {
        writeFile(codeFile(), "one\ntwo");
        serveLists({});
        // The names run against the order of the codes: "one" gives Zulu and "two" gives Alpha.
        // Sorted by name, Zulu is in row 1, so a mix-up of view row and list position could remove
        // the wrong code.
        m_ftb->serve("static/one.xml", FakeLegacyFtbServer::packList({{{"name", "Zulu"}, {"version", "1"}}}));
        m_ftb->serve("static/two.xml", FakeLegacyFtbServer::packList({{{"name", "Alpha"}, {"version", "1"}}}));
        QVERIFY(openAndWait("privatePackList", 2));
        widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
        widget<QComboBox>("sortByBox")->setCurrentText("Sort by Name");
        auto* view = widget<QTreeView>("privatePackList");
        QCOMPARE(shownNames(view), (QStringList{"Alpha", "Zulu"}));
        select("privatePackList", 1);
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        widget<QPushButton>("removePackBtn")->click();
        QCOMPARE(answerer.texts(), QStringList{"Are you sure you want to remove pack Zulu?"});
        QCOMPARE(shownNames(view), QStringList{"Alpha"});
        // Zulu came from the code "one", so just "two" is left in the file.
        QCOMPARE(landed(codeFile()), QByteArray("two"));
        QVERIFY(!suggested());
    }

    void theLogoBecomesTheIcon_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("key");
        // The key is the file name without its ending. "ftb_" is put in front unless the name
        // already starts with "ftb" in either case: "FTBx.png" gives "FTBx", while "x.png" gives
        // "ftb_x".
        QTest::newRow("FTB prefix kept") << "FTBx.png"
                                         << "FTBx";
        QTest::newRow("lower-case prefix kept") << "ftbPack.png"
                                                << "ftbPack";
        QTest::newRow("prefix added") << "x.png"
                                      << "ftb_x";
    }
    void theLogoBecomesTheIcon()
    {
        QFETCH(QString, logo);
        QFETCH(QString, key);
        // The delayed reply keeps the logo on its way for a while, so that a second wish for it
        // can arise before the first is met; it must still be requested once.
        m_ftb->serve(
            "static/" + logo,
            LoopbackHttpServer::Response::ok(SkinImages::png(SkinImages::filled(4, 4, Qt::green))).delayed(100));
        serveLists({{{"name", "Pack"}, {"version", "1"}, {"logo", logo}}});
        QVERIFY(openAndWait("publicPackList", 1));
        select("publicPackList", 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_ftb->requestCount("static/" + logo) == 1, 5000);
        // Longer than the reply's delay, so the logo has had time to arrive and a second request
        // would have been counted.
        QTest::qWait(300);
        QCOMPARE(m_ftb->requestCount("static/" + logo), 1);
        m_fixture->dialog->accept();
        QCOMPARE(m_fixture->dialog->iconKey(), key);
        // Polled, as the icon file need not exist yet when accept() returns.
        QTRY_VERIFY(QFile::exists(m_fixture->iconsDir.filePath("icons/" + key + ".png")));
    }

    void listTextsShowAsText()
    {
        serveLists({{{"name", "Pack"},
                     {"version", "1"},
                     {"author", "<b>x"},
                     {"mcVersion", "<i>1.7"},
                     {"mods", "<img src=x>;Thaumcraft"},
                     {"description", "<b>bold</b>"}}});
        QVERIFY(openAndWait("publicPackList", 1));
        select("publicPackList", 0);
        // Plain text is the test here: a tag taken as HTML would vanish from it, so finding "<b>x"
        // shows that the field was escaped.
        const QString shown = widget<QTextBrowser>("publicPackDescription")->toPlainText();
        QVERIFY2(shown.contains("Pack by <b>x"), qPrintable(shown));
        QVERIFY(shown.contains("Minecraft <i>1.7"));
        QVERIFY(shown.contains("<img src=x>"));
        QVERIFY(shown.contains("Thaumcraft"));
        // The description itself is HTML.
        QVERIFY(shown.contains("bold") && !shown.contains("<b>bold"));
    }

    void onlyWebLinksOpen()
    {
        // "file" is caught as well, so that a file link passed on by the page would turn up in the
        // list and fail the comparison.
        BrowserCatcher catcher({"https", "file"});
        for (const char* name : {"publicPackDescription", "privatePackDescription"}) {
            auto* browser = widget<QTextBrowser>(name);
            emit browser->anchorClicked(QUrl("file:///etc/passwd"));
            emit browser->anchorClicked(QUrl("https://example.org/pack"));
        }
        // One web link from each of the two descriptions, and neither of the file links.
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl("https://example.org/pack"), QUrl("https://example.org/pack")}));
    }
};

// A pack confirmed on the page installs into the instance list; an abort leaves nothing behind.
class LegacyFTBPageInstallTest : public QObject
{
    Q_OBJECT

    static InstanceTask* chosenTask(GameCreationFixture& launcher, FakeLegacyFtbServer& ftb, const QString& codes)
    {
        // Needs a public list with exactly one pack, which it selects and confirms. The caller
        // owns the returned task; null means that the page, its list or the row did not appear.
        SettingsObject* settings = launcher.globalSettings();
        // Registered only if it is missing, since the settings belong to the launcher fixture.
        if (!settings->contains("NewInstanceGeometry"))
            settings->registerSetting("NewInstanceGeometry", "");
        ftb.install(*launcher.services().net());
        const PackServices services{launcher.services().net(), launcher.services().metadata(), nullptr, nullptr};
        NewInstanceDialog dialog(
            InstanceDialogServices{launcher.instances(), nullptr, settings},
            QList<NewInstancePageMaker>{[services, codes](NewInstanceSuggestions* dialog) -> BasePage* {
                return new LegacyFTB::Page(dialog, services, codes);
            }},
            QString());
        dialog.container()->selectPage("legacy_ftb");
        auto* page = dynamic_cast<LegacyFTB::Page*>(dialog.container()->getPage("legacy_ftb"));
        auto* view = page ? page->findChild<QTreeView*>("publicPackList") : nullptr;
        if (!view)
            return nullptr;
        if (!QTest::qWaitFor([view] { return view->model()->rowCount() == 1; }, 5000))
            return nullptr;
        view->setCurrentIndex(view->model()->index(0, 0));
        dialog.accept();
        // The dialog is a local and is destroyed on return, so the task has to be taken out of it
        // here.
        return dialog.extractTask();
    }

private Q_SLOTS:
    void okInstallsTheChosenVersion()
    {
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        LoopbackHttpServer host;
        QVERIFY(host.start());
        FakeLegacyFtbServer ftb(host);
        launcher.services().net()->metacache()->addBase("FTBPacks", launcher.games().dataPath() + "/cache/FTBPacks");
        ftb.serve("static/modpacks.xml", FakeLegacyFtbServer::packList({{{"name", "Old Pack"},
                                                                         {"version", "1.0"},
                                                                         {"mcVersion", "1.20.1"},
                                                                         {"dir", "OldPack"},
                                                                         {"url", "OldPack.zip"}}}));
        ftb.serve("static/thirdparty.xml", FakeLegacyFtbServer::packList({}));
        QByteArray archive;
        {
            // The archive is read into memory before the folder is deleted at the end of this
            // block.
            QTemporaryDir dir;
            QVERIFY(ArchiveFixture::write(dir.filePath("p.zip"), {ArchiveFixture::file("instMods/a.zip", "a"),
                                                                  ArchiveFixture::file("minecraft/options.txt", "o")}));
            archive = readFile(dir.filePath("p.zip"));
        }
        // The path is built from the pack's dir, its version with dots turned into underscores,
        // and its url: "OldPack", "1.0" and "OldPack.zip" give OldPack/1_0/OldPack.zip.
        ftb.serve("modpacks/OldPack/1_0/OldPack.zip", archive);

        InstanceTask* task = chosenTask(launcher, ftb, launcher.games().dataPath() + "/private_packs.txt");
        QVERIFY(task);
        // The task is wrapped so that the instance is built in a staging folder first and joins
        // the list only on success.
        std::unique_ptr<InstanceStaging> staging(launcher.instances()->wrapInstanceTask(task));
        // Attached before the run, as the signal comes during it; its first argument is the id of
        // the new instance.
        QSignalSpy selected(launcher.instances(), &InstanceList::instanceSelectRequest);
        QVERIFY(runToEnd(staging.get(), 20000));
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        QCOMPARE(selected.size(), 1);
        const QString id = selected.first().first().toString();
        QCOMPARE(readFile(launcher.instancesPath() + '/' + id + "/minecraft/options.txt"), QByteArray("o"));
        // The game version of the pack's mcVersion field has to end up as the instance's first
        // component.
        QCOMPARE(launcher.componentsOnDisk(id).first(), QString("net.minecraft 1.20.1 important"));
    }

    void anAbortDuringExtractionLeavesNoStagingFolder()
    {
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        LoopbackHttpServer host;
        QVERIFY(host.start());
        FakeLegacyFtbServer ftb(host);
        launcher.services().net()->metacache()->addBase("FTBPacks", launcher.games().dataPath() + "/cache/FTBPacks");
        ftb.serve(
            "static/modpacks.xml",
            FakeLegacyFtbServer::packList(
                {{{"name", "Big"}, {"version", "1"}, {"mcVersion", "1.20.1"}, {"dir", "Big"}, {"url", "Big.zip"}}}));
        ftb.serve("static/thirdparty.xml", FakeLegacyFtbServer::packList({}));
        QList<ArchiveFixture::Entry> entries;
        // 400 files of 64 KiB make 25 MiB, so that extraction takes long enough for the abort to
        // arrive in the middle of it.
        for (int i = 0; i < 400; ++i)
            entries << ArchiveFixture::file(QString("minecraft/f%1.bin").arg(i),
                                            QByteArray(64 * 1024, char('a' + i % 26)));
        QByteArray archive;
        {
            QTemporaryDir dir;
            QVERIFY(ArchiveFixture::write(dir.filePath("p.zip"), entries));
            archive = readFile(dir.filePath("p.zip"));
        }
        ftb.serve("modpacks/Big/1/Big.zip", archive);

        InstanceTask* task = chosenTask(launcher, ftb, launcher.games().dataPath() + "/private_packs.txt");
        QVERIFY(task);
        std::unique_ptr<InstanceStaging> staging(launcher.instances()->wrapInstanceTask(task));
        connect(task, &Task::status, this, [&staging](const QString& status) {
            // The abort is tied to the exact status text. It is put off to the event loop, so the
            // task is not aborted from inside its own signal, and it is dropped if the staging
            // object is gone by then.
            if (status == "Extracting modpack")
                QTimer::singleShot(0, staging.get(), [&staging] { staging->abort(); });
        });
        QVERIFY(runToEnd(staging.get(), 20000));
        QVERIFY(!staging->wasSuccessful());
        // Gives work still ending on other threads time to finish, so that a file written late
        // would be found below.
        QTest::qWait(100);
        const QString temporary = launcher.instancesPath() + "/.tmp";
        QStringList left;
        // Hidden entries and subfolders are included, and the paths are collected so that a
        // failure names what was left. A missing .tmp folder gives an empty list too.
        QDirIterator it(temporary, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next();
        QCOMPARE(left, QStringList());
        QCOMPARE(launcher.instances()->count(), 0);
    }
};

QUILL_TEST(LegacyFTBPageTest)
QUILL_TEST(LegacyFTBPageInstallTest)
#include "LegacyFTBPageTest.moc"
