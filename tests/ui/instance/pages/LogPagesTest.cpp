/*
 * Drives the pages that show logs through their buttons, boxes and text view: the console over a
 * launch, the log files of an instance, and the launcher's own log with its window. PagesFixture
 * supplies the instance, the settings and the colours, and CopyingPage puts one long log under
 * either kind of page. Reading, listing, masking and deleting run on a pool and come back through
 * the event loop. A test therefore waits for the disk queues, the pool or a changed value before
 * it compares, and compares without waiting where it wants to show that nothing was done yet.
 * Message boxes are answered by an object made before the click that opens them.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QThreadPool>
#include <QUrlQuery>

#include "DiskQueuesSettled.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "InotifyFacts.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "MainThreadCalls.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "filesystem/PathUtils.h"
#include "launch/LaunchTask.h"
#include "logs/AnonymizeLog.h"
#include "logs/LogModel.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "sharing/PasteUpload.h"
#include "tasks/ReleaseAfterWatches.h"
#include "ui/instance/pages/LogPage.h"
#include "ui/logs/LogView.h"
#include "ui/logs/OtherLogsPage.h"
#include "ui/logs/ViewLogWindow.h"
#include "ui/themes/LogColors.h"
#include "ui/util/GuiUtil.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;

namespace {
// A game instance whose launches the test starts by hand.
class LaunchableInstance final : public MinecraftInstance
{
public:
    using MinecraftInstance::MinecraftInstance;
    // Puts a new launch in place of the instance's current one. The instance holds the task and
    // the pointer returned does not own it, so a pointer from an earlier call should not be used
    // after the next one.
    LaunchTask* startLaunch()
    {
        setLaunchTask(LaunchTask::create(this));
        return getLaunchTask().get();
    }
};

// Makes missing parent folders, writes the content and dates the file ageSeconds back: an age of
// 100 gives a time 100 seconds ago. The listings sort by that time, so tests set the order of logs
// with it. False if any step fails.
bool writeFile(const QString& path, const QByteArray& content, int ageSeconds = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Closing flushes the content first, so that no late write renews the time set below. The file
    // is opened again for reading and writing, since write-only would truncate it.
    file.close();
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

// Keeps the order of the box, so an index in this list can be passed to setCurrentIndex.
QStringList entriesOf(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// The colour of the first piece of text in the block, counted from 0. A block without a colour of
// its own gives an invalid QColor, which is why the tests compare with QColor() for the default
// colour. The block must hold text, or there is no fragment to ask.
QColor foregroundOfBlock(const LogView* view, int number)
{
    const QTextCharFormat format = view->document()->findBlockByNumber(number).begin().fragment().charFormat();
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
}

// Shared ground of the tests: global settings, one instance named "game" and the level colours.
// Pages keep pointers into it, so a test declares it before its page.
struct PagesFixture
{
    PagesFixture()
    {
        SettingsObject* global = games.globalSettings();
        global->registerSetting("ConsoleFont", "Monospace");
        global->registerSetting("ConsoleFontSize", 9);
        global->registerSetting("PastebinType", 3);
        global->registerSetting("PastebinCustomAPIBase", QString());
        // Warning is the one level given a colour here, so a red block can only come from a line
        // taken as a warning.
        colors.foreground[MessageLevel::Warning] = QColor(Qt::red);
        const QString root = games.makeInstance("game", {{"name", "Game"}});
        instance = std::make_unique<LaunchableInstance>(global, fixtureSettings(FS::PathCombine(root, "instance.cfg")),
                                                        root, games.net(), games.metadata(), &games.platforms());
        InstanceFixture::takeFolderLook(*instance);
    }

    // The services for an instance's log files. They point at the fixture's instance and colours
    // instead of copying them.
    OtherLogsPage::Services services() const
    {
        OtherLogsPage::Services s;
        s.instance = instance.get();
        s.colors = &colors;
        return s;
    }

    // Members are destroyed from the last to the first: the instance goes before the settings, the
    // network and the platforms in games that it was built with.
    GameFixture games;
    LogColors colors;
    std::unique_ptr<LaunchableInstance> instance;
};

// Finds a widget by object name at any depth. A missing or renamed one stops at the assert, so
// callers use the result without a check.
template <typename T>
T* child(QWidget* page, const char* name)
{
    auto* found = page->findChild<T*>(name);
    Q_ASSERT(found);
    return found;
}

// The text a Copy made on the page's thread gave: its whole text, anonymised.
QString anonymisedHere(QString text)
{
    // Masking is work the pages leave to the pool. The test does it on its own thread on purpose,
    // and the object marks that for as long as the function runs.
    const MainThreadCheck::AllowedHere expected;
    anonymizeLog(text);
    return text;
}

// A page with Copy over `log`: the game's console over a launch, or the launcher's own log.
struct CopyingPage
{
    // Builds the page first and adds the lines afterwards, so they reach the view as new output.
    // For the console the launch must come before that, since the log model belongs to it; the
    // launcher's log uses the model held in this struct.
    CopyingPage(PagesFixture& f, bool console, const QStringList& log)
    {
        if (console) {
            LaunchTask* launch = f.instance->startLaunch();
            model = launch->getLogModel().get();
            // Well above the 20000 lines of the longest log used here, so no row drops out and the
            // whole text can be compared.
            model->setMaxLines(100000);
            page = std::make_unique<LogPage>(f.instance.get(), &f.colors);
        } else {
            own.setMaxLines(100000);
            model = &own;
            OtherLogsPage::Services services;
            services.colors = &f.colors;
            services.settings = f.games.globalSettings();
            services.launcherLog = &own;
            page = std::make_unique<OtherLogsPage>("launcher-log", "Launcher Log", "Launcher-Log", services);
        }
        // As one burst, as a game's output comes: the view shows it over several turns.
        QList<LogModel::entry> entries;
        for (const QString& line : log)
            entries.append({MessageLevel::Info, line});
        model->appendLines(entries);
    }
    LogView* view() const { return child<LogView>(page.get(), "text"); }
    // Each row ends in a line break, which leaves one empty block at the end: 20000 rows make
    // 20001 blocks, and an empty log still has one.
    bool showsAll() const { return view()->document()->blockCount() == model->rowCount() + 1; }

    // Declared before the page and so destroyed after it: the launcher page points at this model.
    // In the console case it stays unused and model points into the launch.
    LogModel own;
    LogModel* model = nullptr;
    std::unique_ptr<QWidget> page;
};

QStringList longLog(int lines)
{
    QStringList log;
    for (int i = 0; i < lines; ++i)
        log << (i % 100 == 0 ? QString("at /home/alice/mods/m%1.jar (Session ID is tok%1)").arg(i)
                             : QString("[12:00:00] [Render thread/INFO]: line %1 about chunks").arg(i));
    return log;
}
}  // namespace

// The live game log page, the log files page and the launcher's log window.
class LogPagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void consoleWithoutLaunchDoesNothing()
    {
        PagesFixture f;
        // No launch is started, so the page has no log behind it and each button has to cope with
        // that.
        LogPage page(f.instance.get(), &f.colors);
        QCOMPARE(page.id(), "console");
        QGuiApplication::clipboard()->setText("untouched");
        // Given no answers, as no box is expected. The titles it has seen show below that neither
        // Upload nor the other buttons asked anything.
        MessageBoxAnswerer answerer({});
        child<QPushButton>(&page, "btnCopy")->click();
        child<QPushButton>(&page, "btnPaste")->click();
        child<QPushButton>(&page, "btnClear")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), "untouched");
        QVERIFY(answerer.titles().isEmpty());
        QVERIFY(child<LogView>(&page, "text")->toPlainText().isEmpty());
    }

    void consoleShowsTheLaunchInLevelColours()
    {
        PagesFixture f;
        LogPage page(f.instance.get(), &f.colors);
        LaunchTask* launch = f.instance->startLaunch();
        // One event spread over three lines. It has to come out as a single row at the level the
        // event names, WARN, although it arrives as StdOut. With the plain line that makes two
        // rows.
        launch->onLogLines({R"(<log4j:Event logger="a" timestamp="5" level="WARN" thread="main">)",
                            "  <log4j:Message><![CDATA[Low on memory]]></log4j:Message>", "</log4j:Event>"},
                           MessageLevel::StdOut);
        launch->onLogLine("plain output", MessageLevel::StdOut);
        // Lines travel through a queue before they are rows, so the view is read only after it has
        // settled.
        QVERIFY(diskQueuesSettled());
        auto* view = child<LogView>(&page, "text");
        const QStringList lines = view->toPlainText().split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2 && lines.first().contains("Low on memory"), qPrintable(view->toPlainText()));
        QCOMPARE(lines.last(), "plain output");
        QCOMPARE(foregroundOfBlock(view, 0), QColor(Qt::red));
        QCOMPARE(foregroundOfBlock(view, 1), QColor());
    }

    void keepUpdatingOffDropsLines()
    {
        PagesFixture f;
        LogPage page(f.instance.get(), &f.colors);
        LaunchTask* launch = f.instance->startLaunch();
        auto* track = child<QCheckBox>(&page, "trackLogCheckbox");
        track->click();
        QVERIFY(!track->isChecked());
        for (int i = 0; i < 10; ++i)
            launch->onLogLine(QString("lost %1").arg(i), MessageLevel::StdOut);
        // Lets the ten lines arrive while updating is still off. Lines left in the queue could
        // otherwise come in after the next click and be shown.
        QVERIFY(diskQueuesSettled());
        track->click();
        launch->onLogLine("kept", MessageLevel::StdOut);
        QVERIFY(diskQueuesSettled());
        // Lines that come while updating is off are dropped, not held back: nothing of the ten
        // appears after it is on again.
        QCOMPARE(child<LogView>(&page, "text")->toPlainText(), "kept\n");
    }

    void copyAppendsAStampAndAnonymises()
    {
        PagesFixture f;
        LogPage page(f.instance.get(), &f.colors);
        f.instance->startLaunch()->onLogLine("home is /home/alice/game", MessageLevel::StdOut);
        QVERIFY(diskQueuesSettled());
        // A known text, so that the wait below can tell when the copy has replaced it.
        QGuiApplication::clipboard()->setText("untouched");
        child<QPushButton>(&page, "btnCopy")->click();
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text() != "untouched", 5000);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith("home is /home/********/game\n"), qPrintable(copied));
        // The stamp follows the log as its last line, so the text before it begins just as the log
        // does.
        QVERIFY(copied.trimmed().split('\n').last().startsWith("Clipboard copy at: "));
        QVERIFY(!copied.contains("alice"));
    }

    void copyOfALongLogIsTheWholeAnonymisedTextMadeOffTheGuiThread_data()
    {
        QTest::addColumn<bool>("console");
        QTest::newRow("console") << true;
        QTest::newRow("launcher log") << false;
    }
    void copyOfALongLogIsTheWholeAnonymisedTextMadeOffTheGuiThread()
    {
        QFETCH(bool, console);
        PagesFixture f;
        // Long enough that masking takes a noticeable time, which is the case where it must not
        // hold up the window.
        CopyingPage copying(f, console, longLog(20000));
        QVERIFY(diskQueuesSettled());
        // The launcher page copies what its view shows, so the view has to be full before its text
        // can be compared with the copy.
        QTRY_VERIFY_WITH_TIMEOUT(copying.showsAll(), 10000);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText("untouched");
        auto* copy = child<QPushButton>(copying.page.get(), "btnCopy");
        copy->click();
        copy->click();  // while the first is being made: ignored
        // No event has run since the clicks, so a copy handed over here would have been made
        // within the click, on this thread.
        QCOMPARE(clipboard->text(), "untouched");
        QTRY_VERIFY_WITH_TIMEOUT(clipboard->text() != "untouched", 10000);
        // The console's expected text comes from the model, which by now also holds the stamp row.
        // For the launcher's log it comes from the view.
        const QString whole = console ? copying.model->toPlainText() : copying.view()->toPlainText();
        QCOMPARE(clipboard->text(), anonymisedHere(whole));
        QVERIFY(clipboard->text().startsWith("at /home/********/mods/m0.jar (Session ID is <SESSION_TOKEN>)\n"));
        // One stamp after two clicks shows that the second was ignored. The launcher's own log is
        // given no stamp.
        QCOMPARE(copying.model->toPlainText().count("Clipboard copy at: "), console ? 1 : 0);
    }

    void aPageClosedWhileItsCopyIsMadeDoesNothing_data()
    {
        QTest::addColumn<bool>("console");
        QTest::newRow("console") << true;
        QTest::newRow("launcher log") << false;
    }
    void aPageClosedWhileItsCopyIsMadeDoesNothing()
    {
        QFETCH(bool, console);
        PagesFixture f;
        CopyingPage copying(f, console, longLog(2000));
        QVERIFY(diskQueuesSettled());
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText("untouched");
        child<QPushButton>(copying.page.get(), "btnCopy")->click();
        // Destroys the page while its copy may still be in work, with no chance for an event to
        // run in between.
        copying.page.reset();
        // Nothing is expected to happen, so there is no change to wait for. The pool, the queues
        // and then the events are run out instead, so that a late result would have had its chance
        // to reach the clipboard.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QVERIFY(diskQueuesSettled());
        QCoreApplication::processEvents();
        QCOMPARE(clipboard->text(), "untouched");
    }

    // Upload sends the whole log as taken at the click, masked on the pool; also while the view still fills.
    void anUploadSendsTheWholeMaskedLog_data()
    {
        // The console is tested with a filled view; the launcher's log also with one that is still
        // filling, where text taken from the view would be cut short.
        QTest::addColumn<bool>("console");
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("console") << true << true;
        QTest::newRow("launcher log") << false << true;
        QTest::newRow("launcher log, still filling") << false << false;
    }
    void anUploadSendsTheWholeMaskedLog()
    {
        QFETCH(bool, console);
        QFETCH(bool, shownFirst);
        PagesFixture f;
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.route("POST", "/1/log", Response::ok("{\"success\":true,\"url\":\"https://logs.example/abc\"}"));
        SettingsObject* global = f.games.globalSettings();
        // Stored as a number, like the default the fixture registered. Type and address together
        // send the upload to the local server instead of a public service.
        global->set("PastebinType", int(PasteUpload::LogShare));
        global->set("PastebinCustomAPIBase", server.url("").toString(QUrl::StripTrailingSlash));
        CopyingPage uploading(f, console, longLog(20000));
        if (shownFirst) {
            QVERIFY(diskQueuesSettled());
            QTRY_VERIFY_WITH_TIMEOUT(uploading.showsAll(), 10000);
        }
        // For the last row this makes sure that the view really is incomplete at the click.
        // Otherwise the row would repeat the one before it.
        QCOMPARE(uploading.showsAll(), shownFirst);
        // Answers in the order the boxes come: yes to the question, then OK to the closing
        // message.
        MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
        auto* upload = child<QPushButton>(uploading.page.get(), "btnPaste");
        upload->click();
        // Read before any event runs, so it is the log as it stood at the click. Rows added later,
        // such as the outcome, are not part of what is sent.
        const QString whole = uploading.model->toPlainText();
        upload->click();  // while the first is being made: ignored
        // The text is masked first and the question comes after that, so right after the click no
        // box has been shown.
        QVERIFY(answerer.titles().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(answerer.titles().contains("Upload finished"), 20000);
        QCOMPARE(server.requests().size(), 1);
        // The body is a form of name and value pairs with percent escapes; full decoding gives
        // back the text as it was before sending.
        const QString sent =
            QUrlQuery(QString::fromUtf8(server.requests().first().body)).queryItemValue("content", QUrl::FullyDecoded);
        QCOMPARE(sent, anonymisedHere(whole));
        QVERIFY(sent.startsWith("at /home/********/mods/m0.jar (Session ID is <SESSION_TOKEN>)\n"));
        // Exactly one question and one closing message for two clicks, matching the single request
        // above.
        QCOMPARE(answerer.titles(), (QStringList{"Confirm Upload", "Upload finished"}));
    }

    void uploadOutcomeIsLogged_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("uploaded") << true << "Log uploaded to: https://logs.example/abc";
        QTest::newRow("declined") << false << "Log upload canceled";
    }
    void uploadOutcomeIsLogged()
    {
        QFETCH(bool, accept);
        QFETCH(QString, lastLine);
        PagesFixture f;
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.route("POST", "/1/log", Response::ok("{\"success\":true,\"url\":\"https://logs.example/abc\"}"));
        // Declared before the page, which is handed the context, so both are still there when the
        // page is destroyed.
        QNetworkAccessManager network;
        TestNetContext net;
        net.manager = &network;
        SettingsObject* global = f.games.globalSettings();
        global->set("PastebinType", int(PasteUpload::LogShare));
        global->set("PastebinCustomAPIBase", server.url("").toString(QUrl::StripTrailingSlash));

        LogPage page(f.instance.get(), &f.colors, &net);
        LaunchTask* launch = f.instance->startLaunch();
        launch->onLogLine("token for /home/alice/game", MessageLevel::StdOut);
        QVERIFY(diskQueuesSettled());
        MessageBoxAnswerer answerer({accept ? QMessageBox::Yes : QMessageBox::No, QMessageBox::Ok});
        child<QPushButton>(&page, "btnPaste")->click();
        // The text is joined on the pool before the upload asks anything.
        QVERIFY(answerer.titles().isEmpty());

        // Splits the model's text anew at each call, so the wait below sees rows added meanwhile.
        // The log line sent above keeps the list from being empty, which last() needs.
        const auto rowsNow = [launch] { return launch->getLogModel()->toPlainText().split('\n', Qt::SkipEmptyParts); };
        QTRY_COMPARE_WITH_TIMEOUT(rowsNow().last(), lastLine, 5000);
        const QStringList rows = rowsNow();
        // The outcome follows directly on the stamp: in the accepted case the rows are the token
        // line, "Log upload triggered at: ..." and "Log uploaded to: ...".
        QVERIFY(rows.at(rows.size() - 2).startsWith("Log upload triggered at: "));
        if (accept) {
            QCOMPARE(server.requests().size(), 1);
            const QUrlQuery sent(QString::fromUtf8(server.requests().first().body));
            const QString content = sent.queryItemValue("content", QUrl::FullyDecoded);
            QVERIFY(content.contains("/home/********"));
            QVERIFY(!content.contains("alice"));
            // A finished upload leaves the link on the clipboard.
            QCOMPARE(QGuiApplication::clipboard()->text(), "https://logs.example/abc");
        } else {
            QVERIFY(server.requests().isEmpty());
        }
    }

    void choicesCarryBetweenPagesAndLaunches()
    {
        PagesFixture f;
        LaunchTask* first = f.instance->startLaunch();
        // Set on the first launch's model before a page exists, so the page has to take its boxes
        // from the model and not from defaults of its own.
        first->getLogModel()->suspend(true);
        first->getLogModel()->setLineWrap(false);
        {
            LogPage page(f.instance.get(), &f.colors);
            // The box says whether the log is followed, so a suspended model means an unticked
            // box.
            QVERIFY(!child<QCheckBox>(&page, "trackLogCheckbox")->isChecked());
            QVERIFY(!child<QCheckBox>(&page, "wrapCheckbox")->isChecked());
            QVERIFY(child<QCheckBox>(&page, "colorCheckbox")->isChecked());

            child<QCheckBox>(&page, "colorCheckbox")->click();
            // The second launch has a model of its own. It must take over two choices made on the
            // first model and one made on the page. The first launch is not used after this, as
            // the instance has replaced it.
            LaunchTask* second = f.instance->startLaunch();
            QVERIFY(second->getLogModel()->suspended());
            QVERIFY(!second->getLogModel()->wrapLines());
            QVERIFY(!second->getLogModel()->colorLines());
            QVERIFY(child<LogView>(&page, "text")->toPlainText().isEmpty());
        }
    }

    void clearEmptiesTheLaunchLog()
    {
        PagesFixture f;
        LogPage page(f.instance.get(), &f.colors);
        LaunchTask* launch = f.instance->startLaunch();
        launch->onLogLine("x", MessageLevel::StdOut);
        // The line has to be in the model before Clear is clicked; one still in the queue would
        // arrive afterwards and leave a row.
        QVERIFY(diskQueuesSettled());
        child<QPushButton>(&page, "btnClear")->click();
        QCOMPARE(launch->getLogModel()->rowCount(), 0);
        QVERIFY(child<LogView>(&page, "text")->toPlainText().isEmpty());
    }

    void consoleFontFallsBackToElevenPoints()
    {
        PagesFixture f;
        // A text that is no number. The page then uses 11 points and not the 9 registered as the
        // default.
        f.games.globalSettings()->set("ConsoleFontSize", "big");
        LogPage page(f.instance.get(), &f.colors);
        f.instance->startLaunch()->onLogLine("x", MessageLevel::StdOut);
        QVERIFY(diskQueuesSettled());
        // Read from the first piece of text, so the line sent above is needed: an empty document
        // has no fragment to carry a font.
        const QTextCharFormat format =
            child<LogView>(&page, "text")->document()->begin().begin().fragment().charFormat();
        QCOMPARE(format.font().pointSize(), 11);
        QCOMPARE(format.font().family(), "Monospace");
    }

    void instanceLogsAreListedByFolderNewestFirst()
    {
        PagesFixture f;
        const QString game = f.instance->gameRoot();
        // Ages of 10, 50 and 100 seconds give the order latest, debug, 2024 within logs. The
        // folder counts before the age: launcher_log.log is the newest file but comes last, since
        // the game root follows logs and crash-reports. options.txt and notes.md are no logs and
        // are left out.
        QVERIFY(writeFile(game + "/logs/latest.log", "a\n", 10));
        QVERIFY(writeFile(game + "/logs/2024-01-01-1.log.gz", "", 100));
        QVERIFY(writeFile(game + "/logs/debug.txt", "d\n", 50));
        QVERIFY(writeFile(game + "/crash-reports/crash-1.txt", "c\n", 500));
        QVERIFY(writeFile(game + "/options.txt", "o\n"));
        QVERIFY(writeFile(game + "/launcher_log.log", "l\n"));
        QVERIFY(writeFile(game + "/logs/notes.md", "n\n"));

        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        page.opened();
        // Listed on the pool.
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(child<QComboBox>(&page, "selectLogBox")),
                                  (QStringList{"logs/latest.log", "logs/debug.txt", "logs/2024-01-01-1.log.gz",
                                               "crash-reports/crash-1.txt", "launcher_log.log"}),
                                  5000);
        // The game's current log is the one shown first.
        QCOMPARE(child<QComboBox>(&page, "selectLogBox")->currentText(), QString("logs/latest.log"));
        // A finished file has nothing to follow, so the page of an instance's logs hides the box.
        QVERIFY(child<QCheckBox>(&page, "trackLogCheckbox")->isHidden());
        page.closed();
    }

    // A watch descriptor closed before the kernel has settled its watches' removal holds the closing thread:
    // a page that goes, shown or not, drops its folders' watches at once and closes the descriptor later.
    void aPageThatGoesDropsItsWatchesAtOnceAndClosesThemLater()
    {
        PagesFixture f;
        QVERIFY(writeFile(f.instance->gameRoot() + "/logs/latest.log", "a\n"));
        // Earlier tests may have left descriptors that are still to be closed. They have to be
        // gone before the counts below are taken as the starting point.
        QTRY_COMPARE_WITH_TIMEOUT(releasesAfterWatchesPending(), 0, 5000);
        const int watchesBefore = inotifyWatches();
        const int descriptorsBefore = inotifyDescriptors();
        auto page = std::make_unique<OtherLogsPage>("logs", "Other Logs", "Other-Logs", f.services());
        page->opened();
        // The watches are added off this thread, so they show up some time after opened().
        QTRY_VERIFY_WITH_TIMEOUT(inotifyWatches() > watchesBefore, 5000);
        page.reset();
        // Compared without waiting: the watches have to be gone when the destructor returns, while
        // one descriptor is still waiting to be released.
        QCOMPARE(inotifyWatches(), watchesBefore);
        QCOMPARE(releasesAfterWatchesPending(), 1);
        QVERIFY(inotifyDescriptors() > descriptorsBefore);
        // The late close brings the count back to where it began, so a page leaves no descriptor
        // behind.
        QTRY_COMPARE_WITH_TIMEOUT(inotifyDescriptors(), descriptorsBefore, 5000);
        QCOMPARE(releasesAfterWatchesPending(), 0);
    }

    // The page watches its folders while it shows, shown again after a hide too; the window's thread never
    // waits for the kernel to look a folder up, and a hidden page watches nothing.
    void aShownPageListsNewLogsAndWatchesOffTheWindowsThread()
    {
        PagesFixture f;
        const QString game = f.instance->gameRoot();
        QVERIFY(writeFile(game + "/logs/latest.log", "a\n"));
        QTRY_COMPARE_WITH_TIMEOUT(releasesAfterWatchesPending(), 0, 5000);
        const int watchesBefore = inotifyWatches();
        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        auto* box = child<QComboBox>(&page, "selectLogBox");
        // Records what this thread does from here on; the check at the end covers both times the
        // page is shown.
        const MainThreadCalls calls;
        // The second round shows the same page again after closed(), and with a new file name, so
        // an entry left from the first round cannot pass for a new one.
        for (int shown = 1; shown <= 2; ++shown) {
            page.opened();
            const QString added = QString("logs/added-%1.log").arg(shown);
            // A listing may start before the watches are there: the file comes once the first one ended.
            QTRY_VERIFY_WITH_TIMEOUT(entriesOf(box).contains("logs/latest.log"), 5000);
            // Were the file written during the first listing, that listing could find it, and the
            // test would say nothing about the watch.
            QVERIFY(Platform::workPool()->waitForDone(10000));
            QVERIFY(writeFile(game + "/" + added, "b\n"));
            QTRY_VERIFY_WITH_TIMEOUT(entriesOf(box).contains(added), 5000);
            page.closed();
            // closed() is enough to drop the watches: the page still exists here.
            QCOMPARE(inotifyWatches(), watchesBefore);
        }
        QCOMPARE(calls.watchesAdded(), QStringList());
    }

    void instanceLogIsShownLevelled()
    {
        PagesFixture f;
        const QString game = f.instance->gameRoot();
        // The input has Windows line ends, a blank line and an indented line without a level. The
        // blank line goes, and the indented one keeps the level of the line before it. So blocks 0
        // and 1 are red as warnings and block 2, an INFO line, has no colour.
        QVERIFY(writeFile(game + "/logs/latest.log",
                          "[12:00:00] [main/WARN]: careful\r\n\r\n\tat continuation\r\n[12:00:01] [main/INFO]: ok\n"));
        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        page.opened();
        LogView* view = page.view();
        QTRY_COMPARE_WITH_TIMEOUT(view->toPlainText(),
                                  "[12:00:00] [main/WARN]: careful\n\tat continuation\n[12:00:01] [main/INFO]: ok\n",
                                  5000);
        QCOMPARE(foregroundOfBlock(view, 0), QColor(Qt::red));
        QCOMPARE(foregroundOfBlock(view, 1), QColor(Qt::red));
        QCOMPARE(foregroundOfBlock(view, 2), QColor());
        QVERIFY(view->isEnabled());
        page.closed();
    }

    void fileIsReadOffTheGuiThread()
    {
        PagesFixture f;
        QVERIFY(writeFile(f.instance->gameRoot() + "/logs/latest.log", "[12:00:00] [main/INFO]: done\n"));
        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        page.opened();
        // The lines come back through the event loop, so nothing is shown before it runs.
        QCOMPARE(page.view()->toPlainText(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(page.view()->toPlainText(), "[12:00:00] [main/INFO]: done\n", 5000);
        QVERIFY(page.view()->isEnabled());
        page.closed();
    }

    void olderReadIsDroppedForANewerChoice()
    {
        PagesFixture f;
        const QString game = f.instance->gameRoot();
        // The first choice is slow to read, so it would end after the second one without the guard.
        QByteArray slow;
        // About 8 MiB, less than the file refused in the size test, so it is really read and
        // parsed and not turned away early.
        for (int i = 0; slow.size() < 8 * 1024 * 1024; ++i)
            slow += "[12:00:00] [main/INFO]: slow line " + QByteArray::number(i) + '\n';
        QVERIFY(writeFile(game + "/logs/slow.log", slow, 10));
        QVERIFY(writeFile(game + "/logs/quick.log", "[12:00:00] [main/INFO]: quick\n", 20));
        QVERIFY(writeFile(game + "/logs/latest.log", "latest\n", 1));
        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        page.opened();
        auto* box = child<QComboBox>(&page, "selectLogBox");
        // Listed on the pool.
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(box).contains("logs/quick.log"), 5000);
        // Both choices fall within one turn of the event loop, so the first read cannot hand over
        // its lines before the second one is asked for.
        box->setCurrentIndex(entriesOf(box).indexOf("logs/slow.log"));
        box->setCurrentIndex(entriesOf(box).indexOf("logs/quick.log"));
        QTRY_COMPARE_WITH_TIMEOUT(page.view()->toPlainText(), "[12:00:00] [main/INFO]: quick\n", 5000);
        // Let every read end and hand over its result: the slow one may take long in a sanitizer build, so
        // this waits for the pool's work itself, bounded only against a hang.
        QVERIFY(Platform::workPool()->waitForDone(120000));
        // The pool's results come to this thread as events. They have to be delivered before the
        // last comparison, or a late slow result would go unseen.
        QCoreApplication::processEvents();
        QCOMPARE(page.view()->toPlainText(), "[12:00:00] [main/INFO]: quick\n");
        QCOMPARE(box->currentText(), "logs/quick.log");
        page.closed();
    }

    // A log chosen from the listing is read on the pool with no look at the disk here; one that went since the
    // listing is left without a word, as when it is no longer listed.
    void aChoiceLooksAtNothingHere_data()
    {
        QTest::addColumn<bool>("goneSince");
        QTest::newRow("a listed log") << false;
        QTest::newRow("a log gone since the listing") << true;
    }
    void aChoiceLooksAtNothingHere()
    {
        QFETCH(bool, goneSince);
        PagesFixture f;
        const QString game = f.instance->gameRoot();
        QVERIFY(writeFile(game + "/logs/latest.log", "latest\n", 1));
        QVERIFY(writeFile(game + "/logs/older.log", "older\n", 20));
        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        page.opened();
        auto* box = child<QComboBox>(&page, "selectLogBox");
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(box).contains("logs/older.log"), 5000);
        // Lets the page finish with the log it opened by itself, so that what is recorded below
        // belongs to the choice alone.
        QTRY_COMPARE_WITH_TIMEOUT(page.view()->toPlainText(), "latest\n", 5000);
        if (goneSince)
            QVERIFY(QFile::remove(game + "/logs/older.log"));
        MessageBoxAnswerer answerer({});
        {
            // Lives just around the choice, so neither the removal above nor the checks below are
            // recorded.
            const MainThreadCalls calls;
            box->setCurrentIndex(entriesOf(box).indexOf("logs/older.log"));
            // Paths outside the game folder are ignored, since other code may look at the disk in
            // the meantime.
            const QStringList looked = calls.looked().filter(game);
            QVERIFY2(looked.isEmpty(), qPrintable(looked.join('\n')));
        }
        if (!goneSince)
            QTRY_COMPARE_WITH_TIMEOUT(page.view()->toPlainText(), "older\n", 5000);
        // In the "gone" row nothing changes on the page, so the test runs out the pool and the
        // events before it claims that no box appeared.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCoreApplication::processEvents();
        QCOMPARE(answerer.titles(), QStringList());
        page.closed();
    }

    void tooBigFileShowsTheSizeMessage()
    {
        PagesFixture f;
        const QString file = f.instance->gameRoot() + "/logs/huge.log";
        // The content is harmless text, so the size alone is the reason for the message. The
        // message gives the file's name without its folder.
        QVERIFY(writeFile(file, QByteArray(12582913, 'a')));
        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        page.opened();
        QTRY_COMPARE_WITH_TIMEOUT(page.view()->toPlainText(),
                                  QString("The file (huge.log) is too big. You may want to open it in a viewer "
                                          "optimized for large files."),
                                  5000);
        page.closed();
    }

    void damagedGzipShowsTheReason()
    {
        PagesFixture f;
        QVERIFY(writeFile(f.instance->gameRoot() + "/logs/bad.log.gz", "\x1f\x8b\x08\x00 not deflate at all"));
        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        page.opened();
        // The text arrives later through the event loop. It is empty until then, so the first text
        // to appear must already be the message.
        QTRY_VERIFY_WITH_TIMEOUT(!page.view()->toPlainText().isEmpty(), 5000);
        const QString shown = page.view()->toPlainText();
        // The file by its name: its path is for the log.
        QVERIFY2(shown.startsWith("The file (bad.log.gz) encountered an error when reading: "), qPrintable(shown));
        QVERIFY2(!shown.contains(f.instance->gameRoot()), qPrintable(shown));
        page.closed();
    }

    void deleteSelectedAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("gone");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void deleteSelectedAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, gone);
        QTemporaryDir home;
        // Points the trash at a temporary folder instead of the user's own. Declared after the
        // folder, so the environment is put back before the folder is removed.
        ScopedEnvironment env({{"XDG_DATA_HOME", home.filePath("share").toUtf8()}});
        PagesFixture f;
        const QString game = f.instance->gameRoot();
        QVERIFY(writeFile(game + "/logs/latest.log", "new\n", 1));
        QVERIFY(writeFile(game + "/logs/old.log", "old\n", 100));
        OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
        page.opened();
        QTRY_COMPARE_WITH_TIMEOUT(page.view()->toPlainText(), "new\n", 5000);
        MessageBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
        // Starts after the log was shown, so it holds only what the deletion causes.
        LogCapture log;
        child<QPushButton>(&page, "btnDelete")->click();
        // The question is asked within the click. With "no" the file is still there, so the wait
        // below ends at its first look.
        QCOMPARE(answerer.titles(), QStringList{"Confirm Deletion"});
        // Moved to the trash on the pool.
        QTRY_COMPARE_WITH_TIMEOUT(QFile::exists(game + "/logs/latest.log"), !gone, 5000);
        // The older log moves up and is shown without a further choice.
        if (gone)
            QTRY_COMPARE_WITH_TIMEOUT(page.view()->toPlainText(), "old\n", 5000);
        // The main-thread check logs a warning for work that belongs on the pool; moving a file to
        // the trash must not cause one.
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        page.closed();
    }

    void deleteAllListsFewFilesInTheText()
    {
        // The two sides of the limit: up to five files are named in the question, from six on it
        // only speaks of all log files.
        for (const int count : {5, 6}) {
            PagesFixture f;
            // The index serves as the age too, so the files have different times and a fixed order
            // in the box.
            for (int i = 0; i < count; ++i)
                QVERIFY(writeFile(f.instance->gameRoot() + QString("/logs/%1.log").arg(i), "x\n", i));
            OtherLogsPage page("logs", "Other Logs", "Other-Logs", f.services());
            page.opened();
            const auto* box = child<QComboBox>(&page, "selectLogBox");
            QTRY_COMPARE_WITH_TIMEOUT(box->count(), count, 5000);
            MessageBoxAnswerer answerer({QMessageBox::Cancel});
            child<QPushButton>(&page, "btnClean")->click();
            // The question comes once the pool listed the files.
            QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), QStringList{"Confirm Cleanup"}, 5000);
            if (count == 5)
                QCOMPARE(answerer.texts().first(),
                         "Are you sure you want to delete all these files?\n" + entriesOf(box).join('\n'));
            else
                QCOMPARE(answerer.texts().first(), "Are you sure you want to delete all log files?");
            // Cancel deletes nothing, so the box still has every entry.
            QCOMPARE(entriesOf(box).size(), count);
            page.closed();
        }
    }

    void launcherWindowShowsTheLiveLogAndCleansToTheTrash()
    {
        QTemporaryDir temp;
        ScopedEnvironment env({{"XDG_DATA_HOME", temp.filePath("share").toUtf8()}});
        PagesFixture f;
        const QString data = temp.filePath("data");
        // The three files are the log being written, an older one and a packed one. Only the first
        // is named as the live file below, and it must survive the cleanup.
        QVERIFY(writeFile(data + "/logs/quillmere-launcher-0.log", "  1.000 Info: running\n", 1));
        QVERIFY(writeFile(data + "/logs/quillmere-launcher-1.log", "  1.000 Warning: older\n", 50));
        QVERIFY(writeFile(data + "/logs/quillmere-launcher-2.log.gz", "", 90));
        LogModel launcherLog;
        launcherLog.append(MessageLevel::Info, "live line");

        OtherLogsPage::Services services;
        services.colors = &f.colors;
        services.settings = f.games.globalSettings();
        services.launcherLog = &launcherLog;
        services.dataRoot = data;
        services.liveLogFile = data + "/logs/quillmere-launcher-0.log";
        // The window destroys itself after it is closed, so it is made with new and followed by a
        // pointer that turns null, which the end of the test waits for.
        QPointer<ViewLogWindow> window = new ViewLogWindow(services);
        OtherLogsPage* page = window->page();
        auto* box = child<QComboBox>(page, "selectLogBox");
        auto* reload = child<QPushButton>(page, "btnReload");
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(box).contains("logs/quillmere-launcher-1.log"), 5000);
        // The first entry is not a file but the model of the running launcher, so its text is
        // there without a read.
        QCOMPARE(entriesOf(box).first(), "Current logs");
        // One button with two tasks: it clears the live log, and it reloads a file.
        QCOMPARE(reload->text(), "Clear");
        QVERIFY(!child<QPushButton>(page, "btnDelete")->isEnabled());
        QVERIFY(!child<QPushButton>(page, "btnClean")->isEnabled());
        QCOMPARE(page->view()->toPlainText(), "live line\n");

        // From here on a file is shown. There is nothing to follow in it, so the box for that is
        // switched off.
        box->setCurrentIndex(entriesOf(box).indexOf("logs/quillmere-launcher-1.log"));
        QCOMPARE(reload->text(), "&Reload");
        QVERIFY(!child<QCheckBox>(page, "trackLogCheckbox")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(page->view()->toPlainText(), "  1.000 Warning: older\n", 5000);

        MessageBoxAnswerer answerer({QMessageBox::Ok});
        LogCapture log;
        child<QPushButton>(page, "btnClean")->click();
        // Listed, then moved to the trash, on the pool.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), QStringList{"Confirm Cleanup"}, 5000);
        // The live log is not offered for deletion, and the check further down shows that it is
        // still on disk.
        QVERIFY(!answerer.texts().first().contains("quillmere-launcher-0.log"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(data + "/logs/quillmere-launcher-1.log"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(data + "/logs/quillmere-launcher-2.log.gz"), 5000);
        QVERIFY(QFile::exists(data + "/logs/quillmere-launcher-0.log"));
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        // The place of trashed files under XDG_DATA_HOME. Finding both names here shows that they
        // were moved and not deleted for good.
        const QDir trash(temp.filePath("share/Trash/files"));
        QCOMPARE(trash.entryList(QDir::Files, QDir::Name),
                 (QStringList{"quillmere-launcher-1.log", "quillmere-launcher-2.log.gz"}));

        // Back to "Current logs", where the button clears again. The click empties the model at
        // once, so the row count needs no wait.
        box->setCurrentIndex(0);
        QCOMPARE(reload->text(), "Clear");
        reload->click();
        QCOMPARE(launcherLog.rowCount(), 0);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
    }
};

QUILL_TEST(LogPagesTest)
#include "LogPagesTest.moc"
