/*
 * Drives the GUI helpers for log upload, clipboard and file pickers through their real dialogs,
 * against a loopback HTTP server. The helpers block in nested event loops, so each test first sets
 * up whatever will answer the boxes or work the file dialog, and only then calls the helper.
 * Before each test row init() builds a new folder, server, network and settings, and cleanup()
 * takes them down in reverse. The home folder and its environment last for the whole run. Tests
 * then compare box titles, the returned link and the body that the server received.
 */
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <future>
#include <memory>

#include "FixtureSettings.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "platform/WorkPool.h"
#include "settings/INISettingsObject.h"
#include "sharing/LogForUpload.h"
#include "sharing/PasteUpload.h"
#include "ui/util/GuiUtil.h"

using Response = LoopbackHttpServer::Response;

namespace {
// As the pages make it: off the GUI thread.
LogForUpload madeOffTheGuiThread(const QString& log, PasteUpload::PasteType type)
{
    // get() blocks until the thread is done, so capturing `log` by reference cannot outlive the
    // caller's string.
    return std::async(std::launch::async, [&log, type] { return LogForUpload::of(log, type); }).get();
}

// `lines` lines, each ended by a line feed; the first and the last name the player's home folder.
QString logNamingHome(int lines)
{
    // `lines` must be at least 1, because first() and last() need a non-empty list. The join puts
    // lines - 1 feeds between the lines and the final one makes up the count: 25001 lines give
    // 25001 line feeds.
    QStringList log;
    for (int i = 0; i < lines; ++i)
        log << QString("[12:00:00] line %1").arg(i);
    log.first() = "at /home/alice/first";
    log.last() = "at /home/alice/last";
    return log.join('\n') + '\n';
}

// Works the file dialog that the picker opens: notes where it started, moves to a folder, then picks a
// file there or cancels.
struct FileDialogDriver
{
    // Empty: the dialog stays in the folder it opened in.
    QString goTo;
    // Otherwise an absolute path, since it is compared with what selectedFiles() returns.
    QString pick;  // empty: cancel
    // Filled in on the first tick that finds the dialog, together with the side bar; still empty
    // if none ever opened.
    QString startedIn;
    QList<QUrl> sidebar;
    // Owned here so that it stops and goes away with the driver, whether or not its dialog ever closed.
    std::unique_ptr<QTimer> timer = std::make_unique<QTimer>();

    // Call this before the picker: the picker blocks, and the ticks run inside the dialog's own
    // event loop. The timer's callback keeps `this`, so the driver must stay where it is once
    // armed.
    void arm()
    {
        timer->setInterval(10);
        // Shared state, because the callback cannot change its own captures. The QPointer turns
        // null if the dialog is destroyed, so a later dialog can't pass for it.
        auto attached = std::make_shared<QPointer<QFileDialog>>();
        auto attempts = std::make_shared<int>(0);
        // The timer is also the context object, so destroying it removes the connection.
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, attached, attempts] {
            // Null when no modal widget is up or when it is something other than a file dialog,
            // such as a message box.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (*attempts > 0 && (!dialog || dialog != attached->data())) {
                // Our dialog has closed; never touch a later one.
                timer->stop();
                return;
            }
            // Not open yet: keep ticking without using up an attempt.
            if (!dialog)
                return;
            // The first tick with the dialog only sets it up. Picking starts on the next one,
            // which leaves the event loop a turn after the change of folder.
            if ((*attempts)++ == 0) {
                *attached = dialog;
                // Dialogs are kept and shown again for the next picker: this driver's ends with this use.
                QObject::connect(dialog, &QDialog::finished, timer.get(), &QTimer::stop);
                // Read before setDirectory() below, which would replace it with goTo.
                startedIn = dialog->directory().absolutePath();
                sidebar = dialog->sidebarUrls();
                if (!goTo.isEmpty())
                    dialog->setDirectory(goTo);
                // Cancelled only after the move, so the dialog closes while showing goTo.
                if (pick.isEmpty())
                    dialog->reject();
                return;
            }
            // The file name is typed into the dialog (its own selectFile() skips a focused name field), then the
            // dialog is accepted without its checks, which wait for the folder model; given up after about 5 s.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(pick);
            // Accepted only once the dialog resolves the typed text to exactly this one file;
            // until then later ticks type it again. The cast is needed because QFileDialog makes
            // done() protected while QDialog has it public.
            if (dialog->selectedFiles() == QStringList{pick})
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            else if (*attempts > 500)
                dialog->reject();
        });
        timer->start();
    }
};

// Sends every request to the loopback server whatever host it names, so the services' built-in addresses can
// be used without leaving the machine.
class LoopbackOnlyNetwork final : public QNetworkAccessManager
{
public:
    explicit LoopbackOnlyNetwork(quint16 port) : m_port(port) {}

protected:
    // Only scheme, host and port change. Path and query stay, so a request for /1/log on any host
    // arrives at the server's /1/log route.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override
    {
        // The request comes in as const, so a copy is readdressed; its headers and attributes go
        // along.
        QNetworkRequest request(original);
        QUrl url = request.url();
        url.setScheme("http");
        url.setHost("127.0.0.1");
        url.setPort(m_port);
        request.setUrl(url);
        return QNetworkAccessManager::createRequest(op, request, data);
    }

private:
    quint16 m_port;
};
}  // namespace

class GuiUtilTest : public QObject
{
    Q_OBJECT
private:
    // New for each test row; holds the settings file and the folders that the pickers are sent to.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // The user's own folders, named in a folder names file of the test's: set before any picker looks.
    QTemporaryDir m_home;
    std::unique_ptr<ScopedEnvironment> m_userFolders;

    void nameTheDesktop(const QString& folder) const
    {
        // The path must match the XDG_CONFIG_HOME set in initTestCase(), or the lookup won't read
        // this file. Only the desktop is named; Documents and Downloads fall back to their default
        // places under HOME.
        writeFixtureFile(m_home.filePath("config/user-dirs.dirs"),
                         QString("XDG_DESKTOP_DIR=\"%1\"\n").arg(folder).toUtf8());
    }
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // Borrows the manager that m_network owns; init() points it at the new one each time.
    TestNetContext m_net;
    std::unique_ptr<INISettingsObject> m_settings;

    // Built anew on each call, because init() replaces the settings object that it points to.
    GuiUtil::PasteServices paste() const { return {m_settings.get(), &m_net}; }

    // `type` is a plain int so that a test can also store a number that matches no service. An
    // empty base selects the service's own address.
    void usePasteService(int type, const QString& base)
    {
        m_settings->set("PastebinType", type);
        m_settings->set("PastebinCustomAPIBase", base);
    }
    // For the service the settings choose.
    LogForUpload logFor(const QString& log) const
    {
        // The settings must name a known service, since the optional is dereferenced unchecked.
        // The test with the unknown type therefore never calls this.
        return madeOffTheGuiThread(log, *GuiUtil::chosenPasteType(paste()));
    }
    QString serverBase() const { return m_server->url("").toString(QUrl::StripTrailingSlash); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        for (const char* folder : {"desk1", "desk2", "Documents", "Downloads"})
            QVERIFY(QDir(m_home.path()).mkpath(folder));
        nameTheDesktop(m_home.filePath("desk1"));
        // Changes the environment of the whole process, so it is held until cleanupTestCase() and
        // not per test.
        m_userFolders = std::make_unique<ScopedEnvironment>(std::initializer_list<std::pair<const char*, QByteArray>>{
            {"HOME", QFile::encodeName(m_home.path())},
            {"XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config"))}});
    }
    void cleanupTestCase() { m_userFolders.reset(); }
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->start());
        // Only after start(), as the network needs the port the server is listening on.
        m_network = std::make_unique<LoopbackOnlyNetwork>(m_server->port());
        m_net.manager = m_network.get();
        m_settings = fixtureSettings(m_tmp->filePath("settings.cfg"));
        // Registered here so that usePasteService() has settings to write to.
        m_settings->registerSetting("PastebinType", 3);
        m_settings->registerSetting("PastebinCustomAPIBase", QString());
    }
    // Users go before what they use: the settings before the folder with their file, the network
    // before the server it talks to.
    void cleanup()
    {
        m_settings.reset();
        m_network.reset();
        m_server.reset();
        m_tmp.reset();
    }

    void uploadSendsTheAnonymisedTextAndCopiesTheLink()
    {
        usePasteService(PasteUpload::LogShare, serverBase());
        m_server->route("POST", "/1/log", Response::ok("{\"success\":true,\"url\":\"https://logs.example/abc\"}"));
        // Answers are given in the order the boxes appear: Yes to the confirmation, Ok to the
        // finished notice.
        MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});

        const auto link = GuiUtil::uploadPaste(paste(), "latest.log", logFor("user /home/bob/x"), nullptr);
        QCOMPARE(link, std::optional<QString>("https://logs.example/abc"));
        QCOMPARE(answerer.titles(), (QStringList{"Confirm Upload", "Upload finished"}));
        // The confirmation names the host of the custom base, which is the loopback address here.
        QVERIFY(answerer.texts().first().contains("\"latest.log\" to 127.0.0.1."));
        QCOMPARE(QGuiApplication::clipboard()->text(), "https://logs.example/abc");

        QCOMPARE(m_server->requests().size(), 1);
        // The body is form-encoded, so it parses like a URL query. Decoding fully gives back the
        // plain text, in which "bob" has become eight asterisks.
        const QUrlQuery sent(QString::fromUtf8(m_server->requests().first().body));
        QCOMPARE(sent.queryItemValue("content", QUrl::FullyDecoded), "user /home/********/x");
    }

    // What is sent is the log masked: whole, or for the log-sharing service's own address when the player agrees,
    // its head and tail.
    void theBodyIsTheMaskedLog_data()
    {
        QTest::addColumn<bool>("ownAddress");
        // Otherwise the button to press in the truncation question, stored as an int for the data
        // table.
        QTest::addColumn<int>("truncationAnswer");  // 0: not asked
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("body");
        QTest::newRow("secrets") << false << 0
                                 << QString(
                                        "C:\\Users\\bob\\x\nat /home/alice/.minecraft (Session ID is token:abc)\n"
                                        "new refresh token: \"r1\"\n\"device_code\" :  \"d1\"\n")
                                 << QString(
                                        "C:\\Users\\********\\x\nat /home/********/.minecraft (Session ID is "
                                        "<SESSION_TOKEN>)\nnew refresh token: \"<TOKEN>\"\n\"device_code\" :  "
                                        "\"<DEVICE_CODE>\"\n");
        // One line over the 25000 that still go without a question.
        const QString longLog = logNamingHome(25001);
        // Data functions run before init(), when there are no settings, so the service is passed
        // directly instead of through logFor(). `shortened` can be dereferenced below because this
        // log is over the limit for this service.
        const LogForUpload made = madeOffTheGuiThread(longLog, PasteUpload::LogShare);
        QTest::newRow("long, to a custom address") << false << 0 << longLog << made.whole.log().text();
        QTest::newRow("long, shortened") << true << int(QMessageBox::Yes) << longLog << made.shortened->log().text();
        QTest::newRow("long, kept whole") << true << int(QMessageBox::No) << longLog << made.whole.log().text();
    }
    void theBodyIsTheMaskedLog()
    {
        QFETCH(bool, ownAddress);
        QFETCH(int, truncationAnswer);
        QFETCH(QString, log);
        QFETCH(QString, body);
        // The empty base makes the upload use the service's built-in address; LoopbackOnlyNetwork
        // still brings the request to the test server.
        usePasteService(PasteUpload::LogShare, ownAddress ? QString() : serverBase());
        m_server->route("POST", "/1/log", Response::ok(R"({"success":true,"url":"u"})"));
        QList<QMessageBox::StandardButton> answers{QMessageBox::Yes, QMessageBox::Ok};
        // The truncation question comes between the confirmation and the finished notice, so the
        // answers become Yes, No, Ok or Yes, Yes, Ok.
        if (truncationAnswer)
            answers.insert(1, QMessageBox::StandardButton(truncationAnswer));
        MessageBoxAnswerer answerer(answers);

        QCOMPARE(GuiUtil::uploadPaste(paste(), "latest.log", logFor(log), nullptr), std::optional<QString>("u"));
        QCOMPARE(answerer.titles().contains("Confirm Truncation"), truncationAnswer != 0);
        QCOMPARE(m_server->requests().size(), 1);
        const QString sent = QUrlQuery(QString::fromUtf8(m_server->requests().first().body))
                                 .queryItemValue("content", QUrl::FullyDecoded);
        // Compared first, so that a difference in length shows up as two numbers and not as two
        // very long texts.
        QCOMPARE(sent.size(), body.size());
        QCOMPARE(sent, body);
        // Every row's log names alice; in the long ones she is in the first and last lines, which
        // the shortened text has to mask as well.
        QVERIFY(!sent.contains("alice"));
        // The marker stands only in the shortened body, so it also tells which of the two versions
        // was sent.
        QCOMPARE(sent.contains("Log truncated"), truncationAnswer == QMessageBox::Yes);
    }

    // A page's Upload: refused at the click for a service the launcher does not know; dropped, with nothing asked
    // or sent, when the page went while its log was made.
    void aPageUploadEndsWithoutAsking_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("pageGoes");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("done");
        QTest::newRow("unknown service") << 7 << false << QStringList{"Failed to upload logs!"} << true;
        QTest::newRow("page gone") << int(PasteUpload::LogShare) << true << QStringList() << false;
    }
    void aPageUploadEndsWithoutAsking()
    {
        QFETCH(int, type);
        QFETCH(bool, pageGoes);
        QFETCH(QStringList, titles);
        QFETCH(bool, done);
        usePasteService(type, serverBase());
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        auto page = std::make_unique<QWidget>();
        // The outer optional tells whether the callback ran at all, the inner one whether it
        // brought a link.
        std::optional<std::optional<QString>> outcome;
        GuiUtil::startLogUpload(
            page.get(), paste(), "latest.log", [] { return QString("at /home/alice/x\n"); },
            [&outcome](const std::optional<QString>& link) { outcome = link; });
        // Destroyed before the event loop gets another turn, so a result posted back to the GUI
        // thread finds the page already gone.
        if (pageGoes)
            page.reset();
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), titles, 5000);
        // With no titles expected the check above passes at once. This wait gives an unwanted box
        // time to appear before the titles are compared again.
        QTest::qWait(50);
        QCOMPARE(answerer.titles(), titles);
        // The unknown service reports back with no link, while a vanished page gets no callback.
        QCOMPARE(outcome.has_value(), done);
        if (outcome)
            QCOMPARE(*outcome, std::nullopt);
        QVERIFY(m_server->requests().isEmpty());
    }

    void decliningSendsNothing()
    {
        usePasteService(PasteUpload::LogShare, serverBase());
        MessageBoxAnswerer answerer({QMessageBox::No});
        QCOMPARE(GuiUtil::uploadPaste(paste(), "latest.log", logFor("x"), nullptr), std::nullopt);
        QCOMPARE(answerer.titles(), QStringList{"Confirm Upload"});
        QVERIFY(m_server->requests().isEmpty());
    }

    void emptyLinkIsAFailure()
    {
        usePasteService(PasteUpload::FileHost, serverBase());
        // The request itself succeeds with an empty body, so the failure has to come from the
        // check on the link.
        m_server->route("POST", "/", Response::ok(""));
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        QCOMPARE(GuiUtil::uploadPaste(paste(), "latest.log", logFor("x"), nullptr), std::nullopt);
        // Waited for, as the failure box may still be on its way when uploadPaste() returns.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles().size(), 2, 5000);
        QCOMPARE(answerer.titles().last(), "Failed to upload logs!");
        QCOMPARE(answerer.texts().last(), "The upload link is empty");
    }

    void failedUploadShowsTheReason()
    {
        usePasteService(PasteUpload::Hastebin, serverBase());
        // A successful status with a body that won't parse: the HTTP layer is content and the
        // reply parser has to object.
        m_server->route("POST", "/documents", Response::ok("not json"));
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        QCOMPARE(GuiUtil::uploadPaste(paste(), "latest.log", logFor("x"), nullptr), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), (QStringList{"Confirm Upload", "Failed to upload logs!"}), 5000);
        QVERIFY2(answerer.texts().last().startsWith("Failed to parse response from hastebin server"),
                 qPrintable(answerer.texts().last()));
    }

    void longLogsForTheLogServiceOfferTruncation_data()
    {
        QTest::addColumn<int>("lineFeeds");
        QTest::addColumn<bool>("asked");
        // The limit is inclusive: 25000 line feeds go without a question and 25001 bring it up.
        QTest::newRow("at the limit") << 25000 << false;
        QTest::newRow("over the limit") << 25001 << true;
    }
    void longLogsForTheLogServiceOfferTruncation()
    {
        QFETCH(int, lineFeeds);
        QFETCH(bool, asked);
        // The service's own address; the test network sends it to the loopback server, which fails it.
        m_server->route("POST", "/1/log", Response::withStatus(500, "down"));
        usePasteService(PasteUpload::LogShare, QString());
        MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Cancel});
        const auto link = GuiUtil::uploadPaste(paste(), "latest.log", logFor(QString(lineFeeds, '\n')), nullptr);
        QCOMPARE(link, std::nullopt);
        if (asked) {
            QCOMPARE(answerer.titles(), (QStringList{"Confirm Upload", "Confirm Truncation"}));
            // Cancel in this question gives up the whole upload, not just the shortening: no link
            // and no request.
            QVERIFY(answerer.texts().last().startsWith("The log has 25001 lines, exceeding "));
            QVERIFY(m_server->requests().isEmpty());
        } else {
            // No question between the confirmation and the failure of the refused tunnel.
            QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), (QStringList{"Confirm Upload", "Failed to upload logs!"}),
                                      20000);
            // At least one, so a repeated attempt at the failing request would also pass.
            QVERIFY(m_server->requestCount("/1/log") >= 1);
        }
    }

    void aCustomBaseNeverOffersTruncation()
    {
        const QString base = PasteUpload::PasteTypes[PasteUpload::LogShare].defaultBase;
        usePasteService(PasteUpload::LogShare, serverBase());
        m_server->route("POST", "/1/log", Response::ok(R"({"success":true,"url":"u"})"));
        MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
        // The same 25001 line feeds that bring up the question at the service's own address; only
        // the base differs.
        QCOMPARE(GuiUtil::uploadPaste(paste(), "latest.log", logFor(QString(25001, '\n')), nullptr),
                 std::optional<QString>("u"));
        QCOMPARE(answerer.titles(), (QStringList{"Confirm Upload", "Upload finished"}));
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!base.isEmpty());
    }

    void clipboardTextIsAnonymised()
    {
        GuiUtil::setClipboardText("at /home/alice/x");
        QCOMPARE(QGuiApplication::clipboard()->text(), "at /home/********/x");
    }

    void pickersRememberTheirFolderPerContext()
    {
        const QString first = m_tmp->filePath("first");
        const QString second = m_tmp->filePath("second");
        const QString fallback = m_tmp->filePath("fallback");
        for (const auto& folder : {first, second, fallback})
            QVERIFY(QDir().mkpath(folder));
        writeFixtureFile(second + "/a.txt", "a");
        // A new name for each run, so that no folder remembered under an earlier one can replace
        // the fallback in the first picker.
        const QString context = "ctx-" + QString::number(QDateTime::currentMSecsSinceEpoch());

        FileDialogDriver cancel{first, {}, {}};
        cancel.arm();
        QCOMPARE(GuiUtil::BrowseForFile(context, "Pick", "*", fallback, nullptr), QString());
        QCOMPARE(cancel.startedIn, fallback);

        FileDialogDriver pick{second, second + "/a.txt", {}};
        pick.arm();
        // Uses the context of the single-file picker above, which shows that both kinds share one
        // remembered folder.
        QCOMPARE(GuiUtil::BrowseForFiles(context, "Pick", "*", fallback, nullptr), QStringList{second + "/a.txt"});
        QCOMPARE(pick.startedIn, first);  // cancelling still remembered the folder

        // Neither moves nor picks: it cancels at once and only reports where the dialog opened,
        // which should be the folder of the last pick.
        FileDialogDriver again{{}, {}, {}};
        again.arm();
        GuiUtil::BrowseForFile(context, "Pick", "*", fallback, nullptr);
        QCOMPARE(again.startedIn, second);

        FileDialogDriver other{{}, {}, {}};
        other.arm();
        GuiUtil::BrowseForFile(context + "-other", "Pick", "*", fallback, nullptr);
        QCOMPARE(other.startedIn, fallback);
    }

    // The side bar's folders are found once on the pool (each lookup reads the user's folder names file); a
    // picker opened afterwards offers them without looking again, and starts in its default folder.
    void pickersOfferTheUserFoldersFoundBefore()
    {
        GuiUtil::startFindingFileDialogPlaces();
        // The search runs on the pool, and the places have no value until it has finished.
        QTRY_VERIFY_WITH_TIMEOUT(GuiUtil::fileDialogPlaces().has_value(), 5000);
        const QStringList found = *GuiUtil::fileDialogPlaces();
        QCOMPARE(found, (QStringList{m_home.filePath("desk1"), m_home.filePath("Documents"),
                                     m_home.filePath("Downloads"), m_home.path()}));
        // Changed after the search: a picker that looked again would show desk2, so desk1 in its
        // side bar proves that the earlier result was used.
        nameTheDesktop(m_home.filePath("desk2"));

        const QString fallback = m_tmp->filePath("fallback");
        QVERIFY(QDir().mkpath(fallback));
        FileDialogDriver cancel{{}, {}, {}};
        cancel.arm();
        QCOMPARE(GuiUtil::BrowseForFile("ctx-places", "Pick", "*", fallback, nullptr), QString());
        QList<QUrl> expected;
        for (const QString& folder : found)
            expected.append(QUrl::fromLocalFile(folder));
        // The picker's default folder comes last, after the places found.
        expected.append(QUrl::fromLocalFile(fallback));
        QCOMPARE(cancel.sidebar, expected);
        QCOMPARE(cancel.startedIn, fallback);
    }
};

QUILL_TEST(GuiUtilTest)
#include "GuiUtilTest.moc"
