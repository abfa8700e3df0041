/*
 * Runs the update dialog and the mod page's update command against fake Modrinth and CurseForge
 * servers, with real files in a temporary mods folder. Before each case init builds the server,
 * the platforms, a game instance and the folder model, and cleanup takes them down again from user
 * to used. A typical case places its files and records, sets the platforms' replies and creates a
 * RunAnswers before it starts the run, because the run opens modal windows and does not return
 * until they are closed. The outcome is then read from the windows that were answered, from the
 * requests the servers received and from the files and index records on disk.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "DiskQueuesSettled.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FakePlatform.h"
#include "FixtureHash.h"
#include "FixtureModIndex.h"
#include "FixtureRecord.h"
#include "GameInstanceFixture.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/Hashing.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/packwiz/Packwiz.h"
#include "platform/WorkPool.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourceDownloadTask.h"
#include "ui/dialogs/ChooseProviderDialog.h"
#include "ui/framework/ModListView.h"
#include "ui/resourcedownload/ResourceUpdateDialog.h"
#include "ui/resourcepages/ModFolderPage.h"
#include "ui/widgets/ScrollMessageBox.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace {
// Answers the run's modal questions as they open: the provider question with one button, the scrollable
// reports with OK (ticking their option when asked) or Cancel, every message box with OK. Progress dialogs
// are left to end by themselves.
class RunAnswers final : public QObject
{
public:
    // The first argument is the object name of the button to press in the provider question. The
    // object has to exist before the run starts, since the test's own code gets no turn while a
    // modal window is open.
    RunAnswers(QString providerButton, bool acceptReports, bool tickOption)
        : m_providerButton(std::move(providerButton)), m_acceptReports(acceptReports), m_tickOption(tickOption)
    {
        connect(&m_poll, &QTimer::timeout, this, &RunAnswers::answer);
        // A timer goes on firing inside the nested event loop of a modal window, which is why the
        // answers come from a poll every 10 ms.
        m_poll.start(10);
    }

    QStringList questions;
    // Each entry is the window title, a bar and the body as HTML, so a test can match the kind of
    // report with startsWith, as in "Failed to check for updates|".
    QStringList reports;
    QStringList messages;
    // Counts the update dialogs that opened as modal windows; it stays 0 when the run finds
    // nothing to review.
    int reviews = 0;
    // Runs once while the review is open, before it is accepted.
    std::function<void()> beforeReviewAccepted;

private:
    // Answers at most one window per tick, the active modal one. Without such a window the pointer
    // is null, qobject_cast gives null in each branch and nothing happens.
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* question = qobject_cast<ChooseProviderDialog*>(modal)) {
            // The text is copied before the click, because the click ends the question.
            questions.append(question->findChild<QLabel*>("explanationLabel")->text());
            question->findChild<QPushButton*>(m_providerButton)->click();
        } else if (auto* report = qobject_cast<ScrollMessageBox*>(modal)) {
            reports.append(report->windowTitle() + "|" + report->findChild<QTextBrowser*>("textBrowser")->toHtml());
            if (m_tickOption)
                report->findChild<QCheckBox*>("optionCheckBox")->setChecked(true);
            // The option is ticked before this line, so the caller finds it set once the report
            // has closed.
            m_acceptReports ? report->accept() : report->reject();
        } else if (auto* review = qobject_cast<ResourceUpdateDialog*>(modal)) {
            ++reviews;
            // std::exchange empties the member before the function runs, so a further tick during
            // that function cannot run it a second time.
            if (beforeReviewAccepted)
                std::exchange(beforeReviewAccepted, {})();
            review->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.append(box->windowTitle() + "|" + box->text());
            box->accept();
        }
    }

    QString m_providerButton;
    bool m_acceptReports;
    bool m_tickOption;
    QTimer m_poll;
};

// Makes a value with the length of a SHA-512 digest in hexadecimal, such as 128 times "a". It
// belongs to no file's content and serves where only equal or different hashes matter.
QString digest(char fill)
{
    return QString(128, QChar(fill));
}

// The part of a report that names the resource, from its name line up to the next one; empty without one.
QString entryOf(const QString& report, const QString& name)
{
    // The closing "<" is the start of the tag after the name. It keeps "m" from matching a longer
    // name such as "mod".
    const QString start = "Mod name: " + name + "<";
    const qsizetype at = report.indexOf(start);
    if (at < 0)
        return {};
    // The search starts behind the entry's own label. With this entry at 40 and the next label at
    // 120 the result has 80 characters; for the last entry the length of -1 takes the rest of the
    // report.
    const qsizetype next = report.indexOf("Mod name: ", at + start.size());
    return report.mid(at, next < 0 ? -1 : next - at);
}

// Lists the direct children only. The changelog's text sits one level deeper, under its heading
// row, and is not part of the result.
QStringList childTexts(const QTreeWidgetItem* row)
{
    QStringList texts;
    for (int i = 0; i < row->childCount(); ++i)
        texts.append(row->child(i)->text(0));
    return texts;
}
}  // namespace

class ResourceUpdateDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Makes Resource pointers known to the meta-type system, so that they can be carried by
        // queued signals.
        qRegisterMetaType<Resource*>();
        // If the server does not start, init fails and Qt Test does not run the case.
        QVERIFY(m_net.emplace().start());
        m_modrinth.emplace(*m_net->server());
        m_modrinth->install(*m_net->context(), nullptr);
        m_curseForge.emplace(*m_net->server());
        m_curseForge->install(*m_net->context(), nullptr);
        m_meta.emplace(*m_net->context());
        m_games.emplace();
        m_games->useContexts(*m_net->context(), *m_meta);
        m_instance = m_games->open("inst");
        QVERIFY(m_dir.emplace().isValid());
        m_mods = QDir(m_dir->filePath("mods"));
        // The folder has to exist before files are written into it and before the model loads it.
        QDir().mkpath(m_mods.path());
        m_folder.emplace(m_mods, m_instance.get(), true, false);
        m_folder->setPlatforms(&m_platforms);
    }
    void cleanup()
    {
        // Each object goes before the ones it uses: the folder refers to the instance, the
        // instance was opened by m_games, and the platforms are bound to the network fixture.
        // m_dir is not reset here; the emplace in the next init replaces it and removes the old
        // folder with it.
        m_folder.reset();
        m_resources.clear();
        m_candidates.clear();
        m_instance.reset();
        m_games.reset();
        m_meta.reset();
        m_curseForge.reset();
        m_modrinth.reset();
        m_net.reset();
    }

    // Without candidates the run counts as finished, not as aborted, and neither a window nor a
    // request comes of it.
    void nothingToUpdate()
    {
        withGame();
        RunAnswers answers("confirmOneButton", true, false);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();
        QVERIFY(!dialog.wasAborted());
        QVERIFY(dialog.hasNoUpdates());
        QVERIFY(answers.questions.isEmpty());
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    // A size of its own and no position: it opens over the middle of its parent, not in a corner.
    void opensCentredOverItsParent()
    {
        withGame();
        // The parent's centre is about 399,299, so the dialog of 300 by 200 belongs at about
        // 250,200.
        m_parent.setGeometry(100, 100, 600, 400);
        m_parent.show();
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        QCOMPARE(dialog.size(), QSize(800, 600));
        // The headless screen is 800x600, which an 800x600 window fills whatever its place.
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // manhattanLength adds the horizontal and the vertical offset. A dialog in the top left
        // corner would be 450 off, far beyond the 40 allowed for rounding and window frames.
        QVERIFY2((dialog.geometry().center() - m_parent.geometry().center()).manhattanLength() <= 40,
                 qPrintable(QString("dialog at %1,%2").arg(dialog.x()).arg(dialog.y())));
        // m_parent serves all cases of the class, so it is hidden again for the next one.
        m_parent.hide();
    }

    void aModWithoutMetadataMissedOnBothPlatformsIsReported()
    {
        withGame();
        candidate("x.jar", std::nullopt);
        // The empty object means that Modrinth knows none of the hashes asked for. It is an answer
        // and not a failure, so the look-up goes on to CurseForge.
        m_modrinth->serveJson("POST", "/version_files", "{}");
        m_curseForge->serveData("POST", "/fingerprints", QJsonObject{{"exactMatches", QJsonArray{}}});
        // The false makes the report end with Cancel, and that is what turns the run into an
        // aborted one at the end of the case.
        RunAnswers answers("confirmOneButton", false, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();

        QCOMPARE(answers.questions.size(), 1);
        // The question names the file without its suffix: "x.jar" becomes 'x'.
        QVERIFY(answers.questions.first().contains("'x'"));
        // The one request is the second try by fingerprint. After the cancelled report CurseForge
        // is not asked for anything else.
        QCOMPARE(m_curseForge->requestCount(), 1);
        QCOMPARE(answers.reports.size(), 1);
        QVERIFY(answers.reports.first().startsWith("Metadata generation failed|"));
        QVERIFY(
            answers.reports.first().contains("Reason: Couldn't find a valid version on the selected mod provider(s)"));
        QVERIFY(dialog.wasAborted());
    }

    void anUpdateBecomesATickableRow()
    {
        withGame();
        // The installed record carries digest('a') and the offered file digest('f'). The differing
        // hashes make the offer an update and not the file already there.
        Resource* installed = candidate("mod.jar", record("mod", digest('a')));
        QJsonObject file = ModrinthFixtures::file("mod-1.1.jar", true);
        file.insert("hashes", QJsonObject{{"sha512", digest('f')}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        version.insert("version_number", "1.1");
        version.insert("changelog", "* [fixed](javascript:alert(1)) things");
        // The reply is keyed by the hash of the installed file, which is how the check matches a
        // version to its candidate.
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{installed->metadata()->hash, version}}));
        RunAnswers answers("confirmOneButton", true, false);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();

        QVERIFY(!dialog.wasAborted());
        QVERIFY(!dialog.hasNoUpdates());
        auto* tree = dialog.findChild<QTreeWidget*>("modTreeWidget");
        QCOMPARE(tree->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = tree->topLevelItem(0);
        QCOMPARE(row->text(0), QString("mod"));
        // The order of these rows counts: the changelog case below reaches its heading as child 4.
        QCOMPARE(childTexts(row), (QStringList{"Provider: Modrinth", "Old version: 1.0", "New version: 1.1",
                                               "New Version Type: release", "Changelog of the latest version"}));
        QCOMPARE(dialog.reviewed().size(), 1);
        // reviewed() follows the check box, so an unticked row drops out of the result while it
        // stays in the tree.
        tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QVERIFY(dialog.reviewed().isEmpty());
    }

    // The changelog is converted to HTML on the thread pool. The row can be opened before the
    // result is there or after it, and both ways have to show the same text.
    void aChangelogIsShownOnceItsRowOpens_data()
    {
        QTest::addColumn<bool>("afterTheConversion");
        QTest::newRow("opened at once") << false;
        QTest::newRow("opened after the pool's conversion") << true;
    }
    void aChangelogIsShownOnceItsRowOpens()
    {
        QFETCH(bool, afterTheConversion);
        withGame();
        Resource* installed = candidate("mod.jar", record("mod", digest('a')));
        QJsonObject file = ModrinthFixtures::file("mod-1.1.jar", true);
        file.insert("hashes", QJsonObject{{"sha512", digest('f')}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        version.insert("version_number", "1.1");
        version.insert("changelog", "* [fixed](javascript:alert(1)) things\n* **faster** start");
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{installed->metadata()->hash, version}}));
        RunAnswers answers("confirmOneButton", true, false);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();
        auto* tree = dialog.findChild<QTreeWidget*>("modTreeWidget");
        QCOMPARE(tree->topLevelItemCount(), 1);
        // No row's view is made before it is opened.
        QVERIFY(tree->findChildren<QTextBrowser*>().isEmpty());
        if (afterTheConversion) {
            // waitForDone covers the work on the pool; the short wait after it runs the events
            // that bring the result back to the dialog.
            QVERIFY(Platform::workPool()->waitForDone(10000));
            QTest::qWait(20);
        }

        // Child 4 comes after the provider, the old version, the new version and the version type.
        QTreeWidgetItem* changelogRow = tree->topLevelItem(0)->child(4);
        QCOMPARE(changelogRow->text(0), QString("Changelog of the latest version"));
        changelogRow->setExpanded(true);
        // The view is created when the row expands and sits on the heading's only child, not on
        // the heading itself.
        auto* view = qobject_cast<QTextBrowser*>(tree->itemWidget(changelogRow->child(0), 0));
        QVERIFY(view);
        // The two Markdown items become two lines, without the stars and the link syntax.
        QCOMPARE(view->toPlainText().trimmed(), QString("fixed things\nfaster start"));
        QCOMPARE(view->toHtml().count("<li"), 2);
        // The link loses its target, while its text "fixed" is still there in the line compared
        // above.
        QVERIFY(!view->toHtml().contains("javascript"));
        // Opened again, the row keeps its one view.
        changelogRow->setExpanded(false);
        changelogRow->setExpanded(true);
        QCOMPARE(tree->findChildren<QTextBrowser*>().size(), 1);
    }

    void unavailableModsCanBeDisabled()
    {
        withGame();
        // As the page asks: for rows of the folder, which renames them on its queue.
        installed("gone", digest('b'));
        QVERIFY(settledRows(1));
        m_candidates = m_folder->heldResources();
        // The empty reply holds no version for the recorded hash, so the mod counts as unavailable
        // and is offered for disabling.
        m_modrinth->serveJson("POST", "/version_files/update", "{}");
        RunAnswers answers("confirmOneButton", true, true);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();

        QCOMPARE(answers.reports.size(), 1);
        QVERIFY(answers.reports.first().startsWith("Failed to check for updates|"));
        // The rename runs on the folder's disk queue after the report was accepted, so the new
        // name can appear after checkCandidates has returned.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_mods.filePath("gone.jar.disabled")), 10000);
        QVERIFY(dialog.hasNoUpdates());
    }

    void reportsListModrinthBeforeCurseForge()
    {
        withGame();
        candidate("m.jar", record("m", digest('a')));
        candidate("c.jar", flameRecord("c", 1001));
        // Both checks run at once, and Modrinth answers last: its report still comes first.
        m_modrinth->serve("POST", "/version_files/update", LoopbackHttpServer::Response::ok("{}").delayed(300));
        // CurseForge fails at once while Modrinth takes 300 ms, so a report put together in the
        // order of arrival would start with c.
        m_curseForge->serve("GET", "/mods/1001/files", LoopbackHttpServer::Response::withStatus(503));
        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();

        QCOMPARE(answers.reports.size(), 1);
        const QString& body = answers.reports.first();
        QVERIFY(body.startsWith("Failed to check for updates|"));
        QVERIFY(body.contains("Mod name: m"));
        QVERIFY(body.contains("Mod name: c"));
        QVERIFY(body.indexOf("Mod name: m") < body.indexOf("Mod name: c"));
    }

    // A failed request costs only its own resources: the second try on the other platform and the other
    // platform's check still run, its resources are reported with its reason, and no box says it again.
    void aFailedRequestEndsOnlyItsOwnPart()
    {
        // The three candidates cover three paths: x needs a look-up, m is checked on Modrinth and
        // c on CurseForge.
        withGame();
        candidate("x.jar", std::nullopt);
        candidate("m.jar", record("m", digest('a')));
        candidate("c.jar", flameRecord("c", 1001));
        // Both Modrinth requests fail with 503. CurseForge answers properly but has neither a
        // match for x nor a file for c.
        m_modrinth->serve("POST", "/version_files", LoopbackHttpServer::Response::withStatus(503, "busy"));
        m_modrinth->serve("POST", "/version_files/update", LoopbackHttpServer::Response::withStatus(503, "busy"));
        m_curseForge->serveData("POST", "/fingerprints", QJsonObject{{"exactMatches", QJsonArray{}}});
        m_curseForge->serveFiles(1001, {});
        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();

        QVERIFY(!dialog.wasAborted());
        QVERIFY2(answers.messages.isEmpty(), qPrintable(answers.messages.join('\n')));
        QStringList flamePaths;
        for (const auto& request : m_curseForge->requests())
            flamePaths.append(request.path);
        // The fingerprint request is the second try for x, and the file request is the check of c.
        // Both have to be made although Modrinth failed.
        QVERIFY(flamePaths.contains("/v1/fingerprints"));
        QVERIFY(flamePaths.contains("/v1/mods/1001/files"));
        QCOMPARE(answers.reports.size(), 2);
        QVERIFY(answers.reports.at(0).startsWith("Metadata generation failed|"));
        const QString x = entryOf(answers.reports.at(0), "x");
        // CurseForge had no match for x either, but the reason given must not be the plain miss,
        // because Modrinth never answered.
        QVERIFY2(!x.isEmpty() && !x.contains("Couldn't find a valid version"), qPrintable(x));
        QVERIFY(answers.reports.at(1).startsWith("Failed to check for updates|"));
        const QString m = entryOf(answers.reports.at(1), "m");
        // m was not checked at all, so its reason is the failed request. For c the platform did
        // answer, and there "No valid version found" is the right reason.
        QVERIFY2(!m.isEmpty() && !m.contains("No valid version found"), qPrintable(m));
        QVERIFY(entryOf(answers.reports.at(1), "c").contains("No valid version found"));
    }

    // A failed request that the lists do not account for, as a file the other platform then found, still
    // has its box, once.
    void aFailedRequestNoListAccountsForHasItsBox()
    {
        withGame();
        Resource* file = candidate("x.jar", std::nullopt);
        // CurseForge looks a file up by the Murmur2 hash of its content, so the reply has to carry
        // the hash of the file really on disk. It is sent as a number, hence the conversion below.
        const QString fingerprint = fixtureHash(file->fileinfo().absoluteFilePath(), Hashing::Murmur2);
        QJsonObject found = CurseForgeFixtures::file(456, 123, "2024-01-10");
        found.insert("fileFingerprint", fingerprint.toLongLong());
        m_modrinth->serve("POST", "/version_files", LoopbackHttpServer::Response::withStatus(503, "busy"));
        m_curseForge->serveData("POST", "/fingerprints",
                                QJsonObject{{"exactMatches", QJsonArray{QJsonObject{{"id", 456}, {"file", found}}}},
                                            {"partialMatches", QJsonArray{}}});
        m_curseForge->serveProject(CurseForgeFixtures::project(123, "cf-mod", "CF Mod"));
        // The project is found but has no files, so the file gets its record and then fails the
        // update check.
        m_curseForge->serveFiles(123, {});
        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();

        QVERIFY(!dialog.wasAborted());
        // The record comes from the second platform, which shows that the failure on Modrinth did
        // not stop the look-up.
        QCOMPARE(file->metadata()->provider, ModPlatform::ResourceProvider::FLAME);
        // x is in no list of failed look-ups, since it was found in the end. The failed request
        // would go unmentioned without this box, whose text must not be empty.
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages.first().startsWith("Error|"));
        QVERIFY(answers.messages.first().size() > QString("Error|").size());
        // The one report is about the update check; there is none about the metadata.
        QCOMPARE(answers.reports.size(), 1);
        QVERIFY(answers.reports.first().startsWith("Failed to check for updates|"));
    }

    // A file that goes or is rewritten before the run or while the platform answers its hash is reported,
    // gets no record and no second try, and a reload shows no row without a file; the other file is checked.
    void aFileChangedBeforeItsRecordIsReportedAndGetsNone_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("duringTheLookUp");
        QTest::newRow("removed after the handles were taken") << true << false;
        QTest::newRow("rewritten after the handles were taken") << false << false;
        QTest::newRow("removed while the hashes are looked up") << true << true;
        QTest::newRow("rewritten while the hashes are looked up") << false << true;
    }
    void aFileChangedBeforeItsRecordIsReportedAndGetsNone()
    {
        QFETCH(bool, removed);
        QFETCH(bool, duringTheLookUp);
        withGame();
        // x is the file that changes. y stays as it is and shows that the run goes on for the
        // rest.
        const QString xPath = m_mods.filePath("x.jar"), yPath = m_mods.filePath("y.jar");
        QVERIFY(fabricJar(xPath, "x"));
        QVERIFY(fabricJar(yPath, "y"));
        QVERIFY(settledRows(2));
        m_candidates = m_folder->heldResources();
        // The hashes are taken before the change, so the reply fits x as it was when the run took
        // its handle.
        const QString xHash = fixtureHash(xPath, Hashing::Sha512), yHash = fixtureHash(yPath, Hashing::Sha512);
        const auto versionOf = [](const QString& name, const QString& hash, const QString& projectId) {
            QJsonObject file = ModrinthFixtures::file(name, true);
            file.insert("hashes", QJsonObject{{"sha512", hash}});
            return ModrinthFixtures::version("v-" + projectId, projectId, "2024-01-10", {file});
        };
        // The reply holds both versions whatever was asked. If x gets no record, it is because its
        // file was compared again and not because the platform had no answer.
        const QByteArray versions = ModrinthFixtures::bytes(
            QJsonObject{{xHash, versionOf("x.jar", xHash, "px")}, {yHash, versionOf("y.jar", yHash, "py")}});
        const QJsonObject px = ModrinthFixtures::project("px", "x-mod", "X");
        const QJsonObject py = ModrinthFixtures::project("py", "y-mod", "Y");
        m_modrinth->serveJson("GET", "/projects", ModrinthFixtures::bytes(QJsonArray{px, py}));
        // Asked alone when the other file was not looked up.
        m_modrinth->serveProject(py);
        m_modrinth->serveJson("POST", "/version_files/update", "{}");
        // Either removes x or gives it other bytes. The modification time is set 60 seconds ahead,
        // so the rewrite shows in the time stamp however soon it follows the first write.
        const auto change = [&] {
            if (removed) {
                QFile::remove(xPath);
                return;
            }
            writeFile(xPath, "other bytes of x");
            QFile rewritten(xPath);
            if (rewritten.open(QIODevice::ReadWrite))
                rewritten.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        };
        // When the change comes before the run no reload has to be waited for, so the flag starts
        // as true. Otherwise the route below has to set it.
        bool reloaded = !duringTheLookUp;
        // The route is set on the server itself because it has to run code: the reply goes out
        // only after the file has changed and the folder has reloaded.
        m_net->server()->route("POST", QUrl(m_modrinth->baseUrl()).path() + "/version_files",
                               [&](const LoopbackHttpServer::Request&) {
                                   if (duringTheLookUp) {
                                       change();
                                       // The spy is created before update() so that it cannot miss
                                       // the signal. Its wait runs a nested event loop inside the
                                       // request handler.
                                       QSignalSpy again(&*m_folder, &ResourceFolderModel::updateFinished);
                                       m_folder->update();
                                       reloaded = again.wait(10000);
                                       // Carries out pending deleteLater calls now, so a record
                                       // that nobody holds is gone before the dialog gets its
                                       // answer.
                                       QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                                   }
                                   return LoopbackHttpServer::Response::ok(versions);
                               });
        if (!duringTheLookUp)
            change();
        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        // Drops the test's handles after the dialog took the candidates, so that they do not keep
        // the old records alive.
        m_candidates.clear();
        dialog.checkCandidates();

        QVERIFY(reloaded);
        QVERIFY(!dialog.wasAborted());
        // Neither file has metadata, so each has its question, x included, even when it is already
        // gone.
        QCOMPARE(answers.questions.size(), 2);
        QVERIFY(!answers.reports.isEmpty());
        QVERIFY(answers.reports.first().startsWith("Metadata generation failed|"));
        QVERIFY2(entryOf(answers.reports.first(), "x").contains("The file changed or was removed"),
                 qPrintable(answers.reports.first()));
        QVERIFY(entryOf(answers.reports.first(), "y").isEmpty());
        // A changed file is not passed on to the other platform as a plain miss would be.
        QCOMPARE(m_curseForge->requestCount(), 0);
        QByteArray checked;
        for (const auto& request : m_modrinth->requests()) {
            if (request.path.endsWith("/version_files/update"))
                checked = request.body;
        }
        // The update check is asked about y alone, since x got no record to check with.
        QCOMPARE(QJsonDocument::fromJson(checked).object().value("hashes").toArray(), QJsonArray{yHash});
        QCOMPARE(m_folder->indexDir().entryList({"*.pw.toml"}, QDir::Files), QStringList{"y-mod.pw.toml"});

        // A removed x leaves one row. A rewritten x is still a mod file and keeps its row, without
        // a provider.
        QVERIFY(settledRows(removed ? 1 : 2));
        for (int row = 0; row < m_folder->rowCount(); ++row) {
            const Resource& shown = m_folder->at(row);
            QVERIFY2(shown.fileinfo().exists(), qPrintable(shown.fileinfo().fileName()));
            QCOMPARE(shown.provider(), QString(shown.fileinfo().fileName() == "y.jar" ? "Modrinth" : "Unknown"));
        }
    }

    // A third platform, registered with one line, is offered first and does the whole run: the look-up of a file
    // without metadata, the update check and the dependencies of the update.
    void aRegisteredPlatformLooksUpChecksAndResolves()
    {
        withGame();
        Resource* file = candidate("x.jar", std::nullopt);
        // The fake platform finds files by SHA-1, so its look-up reply is keyed by the real SHA-1
        // of x.jar.
        const QString sha1 = fixtureHash(file->fileinfo().absoluteFilePath(), Hashing::Sha1);
        LoopbackHttpServer& server = *m_net->server();
        // Accepts an object or an array, because QJsonDocument has a constructor of its own for
        // each.
        const auto json = [](const QJsonValue& value) {
            return LoopbackHttpServer::Response::ok(value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                                                    : QJsonDocument(value.toObject()).toJson());
        };
        server.route("GET", "/fake/lookup",
                     json(QJsonObject{{sha1, FakePlatform::version("v1", "p1", "x.jar", sha1)}}));
        server.route("GET", "/fake/project/p1", json(FakePlatform::project("p1", "x-mod", "X Mod")));
        const QString url = server.url("/files/x-2.jar").toString();
        // The newer version names project q as a dependency, and the routes for q below let the
        // run resolve it.
        server.route("GET", "/fake/project/p1/versions",
                     json(QJsonArray{FakePlatform::version("v2", "p1", "x-2.jar", QString(40, 'b'), url, {"q"})}));
        server.route("GET", "/fake/project/q", json(FakePlatform::project("q", "q-lib", "Q Library")));
        server.route("GET", "/fake/project/q/versions",
                     json(QJsonArray{FakePlatform::version("vq", "q", "q.jar", QString(40, 'c'), url)}));

        const auto fake = std::make_shared<FakePlatform>(server.url("/fake").toString());
        ModPlatform::PlatformRegistry platforms;
        platforms.add(fake);
        // Kept in a variable so that the registry lives as long as the loop over all() runs.
        const ModPlatform::PlatformRegistry builtIns = ModPlatform::PlatformRegistry::builtIn();
        for (const auto& builtIn : builtIns.all())
            platforms.add(builtIn);
        RunAnswers answers("confirmOneButton", true, false);
        // Uses the local registry instead of m_platforms. The true takes the place of the false in
        // the other cases, and in this run the dependency of the update gets a row too.
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, true, {}, platforms);
        dialog.checkCandidates();

        QCOMPARE(answers.questions.size(), 1);
        QVERIFY2(answers.reports.isEmpty(), qPrintable(answers.reports.join('\n')));
        QVERIFY(!dialog.wasAborted());
        // The record written by the look-up names the third platform, so the later steps go to it
        // as well.
        QCOMPARE(file->metadata()->provider, FakePlatform::byte);
        auto* tree = dialog.findChild<QTreeWidget*>("modTreeWidget");
        QStringList rows;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            rows.append(tree->topLevelItem(i)->text(0));
        // Only x.jar was a candidate; Q Library comes from the dependency. X Mod is the second
        // row, hence the index 1 below.
        QCOMPARE(rows, (QStringList{"Q Library", "X Mod"}));
        QVERIFY(childTexts(tree->topLevelItem(1)).contains("Provider: Fake Platform"));
        QCOMPARE(dialog.reviewed().size(), 2);
        // Neither built-in platform is asked, although both are in the registry.
        QCOMPARE(m_modrinth->requestCount() + m_curseForge->requestCount(), 0);
    }

    // The case leaves out withGame(), so the instance has no game version to check against. The
    // run has to stop with an error before it sends a request.
    void anInstanceWithoutTheGameShowsAnError()
    {
        candidate("mod.jar", record("mod", digest('a')));
        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        dialog.checkCandidates();
        QVERIFY(dialog.wasAborted());
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages.first().startsWith("Error|"));
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    // The wording depends on how much was checked: one mod is named, a selection and the whole
    // folder each have their sentence. A selected count of 0 stands for the whole folder.
    void thePageSaysWhatIsUpToDate_data()
    {
        QTest::addColumn<int>("candidates");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("metadataDisabled");
        QTest::addColumn<QString>("message");
        QTest::newRow("one candidate") << 1 << 1 << false << "Update checker|'m0' is up-to-date! :)";
        QTest::newRow("the selection") << 3 << 2 << false << "Update checker|All selected mods are up-to-date! :)";
        QTest::newRow("the whole folder") << 2 << 0 << false << "Update checker|All mods are up-to-date! :)";
        QTest::newRow("metadata disabled")
            << 2 << 0 << true << "Error|Mod updates are unavailable when metadata is disabled!";
    }
    void thePageSaysWhatIsUpToDate()
    {
        QFETCH(int, candidates);
        QFETCH(int, selected);
        QFETCH(bool, metadataDisabled);
        QFETCH(QString, message);
        withGame();
        withFabric();
        m_games->globalSettings()->registerSetting("ModMetadataDisabled", false);
        m_games->globalSettings()->set("ModMetadataDisabled", metadataDisabled);
        QJsonObject answer;
        for (int i = 0; i < candidates; ++i) {
            // Each mod gets its own digest: m0 has "a", m1 has "b", m2 has "c".
            const QString hash = digest(char('a' + i));
            installed(QString("m%1").arg(i), hash);
            QJsonObject file = ModrinthFixtures::file(QString("m%1.jar").arg(i), true);
            // The version sent back has the same hash as the installed file, so the platform knows
            // the mod and has nothing newer.
            file.insert("hashes", QJsonObject{{"sha512", hash}});
            answer.insert(
                hash, ModrinthFixtures::version(QString("v%1").arg(i), QString("p-m%1").arg(i), "2024-01-10", {file}));
        }
        m_modrinth->serveJson("POST", "/version_files/update", ModrinthFixtures::bytes(answer));
        QVERIFY(settledRows(candidates));
        const ResourceDownloadServices services{m_games->globalSettings(), m_net->context(), &*m_meta, 0, &m_platforms};
        ModFolderPage page(m_instance.get(), &*m_folder, &services);
        QItemSelection selection;
        for (int row = 0; row < selected; ++row) {
            // The view shows the proxy's rows, so the selection is made with indexes of the proxy
            // and not of the folder model.
            const QModelIndex index = page.proxyModel()->index(row, 0);
            selection.select(index, index);
        }
        page.treeView()->selectionModel()->select(selection,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        RunAnswers answers("confirmOneButton", true, false);
        page.updateMods(false);
        // The whole list is compared, so a second box would fail the case as well.
        QCOMPARE(answers.messages, QStringList{message});
        QCOMPARE(answers.reviews, 0);
        // With metadata disabled no request is made, and last() would have no element to return.
        if (!metadataDisabled) {
            const QByteArray asked = m_modrinth->requests().last().body;
            // For 2 selected of 3 the request holds 2 hashes; for 0 selected of 2 it holds both.
            QCOMPARE(QJsonDocument::fromJson(asked).object().value("hashes").toArray().size(),
                     selected ? selected : candidates);
        }
    }

    void thePageRunsTheTickedDownloads()
    {
        withGame();
        withFabric();
        // Adds the loopback server to Modrinth's hosts, because the new jar is served from there.
        Modrinth::registerHosts(
            *m_net->context(), nullptr,
            {m_modrinth->baseUrl(), "https://staging-api.modrinth.invalid", m_net->server()->url("/").toString()});
        QVERIFY(fabricJar(m_mods.filePath("mod-1.0.jar"), "mod"));
        // The record has the real hash of the jar on disk, and its file name is set to the
        // versioned name, so that record and file belong together when the folder loads.
        Packwiz::V1::Mod old = record("mod", fixtureHash(m_mods.filePath("mod-1.0.jar"), Hashing::Sha512));
        old.filename = "mod-1.0.jar";
        old.mode = "url";
        old.url = QUrl("https://cdn.modrinth.invalid/data/p-mod/mod-1.0.jar");
        QVERIFY(writeFixtureModIndex(m_folder->indexDir(), old, m_platforms));
        QVERIFY(settledRows(1));

        const QByteArray newBytes = "new jar";
        m_net->server()->route("GET", "/files/mod-1.1.jar", LoopbackHttpServer::Response::ok(newBytes));
        QJsonObject file =
            ModrinthFixtures::file("mod-1.1.jar", true, m_net->server()->url("/files/mod-1.1.jar").toString());
        // The hash is computed from the bytes the server sends, so that the download agrees with
        // what the version states.
        file.insert("hashes", QJsonObject{{"sha512", Hashing::hash(newBytes, Hashing::Sha512)}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{old.hash, version}}));

        const ResourceDownloadServices services{m_games->globalSettings(), m_net->context(), &*m_meta, 0, &m_platforms};
        ModFolderPage page(m_instance.get(), &*m_folder, &services);
        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        page.updateMods(false);
        QCOMPARE(answers.reviews, 1);
        QVERIFY(answers.messages.isEmpty());
        // The old jar goes away after updateMods has returned, so the case waits for that. The
        // checks below then read without waiting, which holds because the new jar and its record
        // are in place by the time the old one is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_mods.filePath("mod-1.0.jar")), 5000);
        QCOMPARE(readFile(m_mods.filePath("mod-1.1.jar")), newBytes);
        // The record is still found under the slug "mod" and now names the new file, so the update
        // replaced it and added no second one.
        QCOMPARE(Packwiz::V1::getIndexForMod(m_folder->indexDir(), QString("mod"), m_platforms).filename,
                 QString("mod-1.1.jar"));
    }

    // The reviewed files are looked at on the pool after the review closed: a page that goes before that answer
    // lands starts no download and replaces nothing.
    void aPageThatGoesBeforeTheReviewedFilesAreLookedAtDownloadsNothing()
    {
        withGame();
        withFabric();
        QVERIFY(fabricJar(m_mods.filePath("mod-1.0.jar"), "mod"));
        Packwiz::V1::Mod old = record("mod", fixtureHash(m_mods.filePath("mod-1.0.jar"), Hashing::Sha512));
        old.filename = "mod-1.0.jar";
        QVERIFY(writeFixtureModIndex(m_folder->indexDir(), old, m_platforms));
        QVERIFY(settledRows(1));
        // The download would succeed if it were asked for, so a missing new jar can only mean that
        // it was not started.
        m_net->server()->route("GET", "/files/mod-1.1.jar", LoopbackHttpServer::Response::ok("new jar"));
        QJsonObject file =
            ModrinthFixtures::file("mod-1.1.jar", true, m_net->server()->url("/files/mod-1.1.jar").toString());
        file.insert("hashes", QJsonObject{{"sha512", Hashing::hash(QByteArray("new jar"), Hashing::Sha512)}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{old.hash, version}}));

        const ResourceDownloadServices services{m_games->globalSettings(), m_net->context(), &*m_meta, 0, &m_platforms};
        // Held by a pointer so that the page can be destroyed in the middle of its work.
        auto page = std::make_unique<ModFolderPage>(m_instance.get(), &*m_folder, &services);
        RunAnswers answers("confirmOneButton", true, false);
        page->updateMods(false);
        QCOMPARE(answers.reviews, 1);
        // No event has run since the review closed: the answer is still to come.
        page.reset();
        // Lets the work on the pool and the disk queues run out before anything is checked, so
        // that a download or replacement started by it would show.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QVERIFY(diskQueuesSettled());

        QCOMPARE(m_net->server()->requestCount("/files/mod-1.1.jar"), 0);
        QVERIFY(QFileInfo::exists(m_mods.filePath("mod-1.0.jar")));
        QVERIFY(!QFileInfo::exists(m_mods.filePath("mod-1.1.jar")));
        QCOMPARE(Packwiz::V1::getIndexForMod(m_folder->indexDir(), QString("mod"), m_platforms).filename,
                 QString("mod-1.0.jar"));
    }

    // A candidate whose file is rewritten while the review is open is not updated: its file stays as the player
    // left it, its record stays, and the page says which file was left.
    void aCandidateRewrittenDuringTheReviewIsLeftAndReported()
    {
        withGame();
        withFabric();
        QVERIFY(fabricJar(m_mods.filePath("mod-1.0.jar"), "mod"));
        Packwiz::V1::Mod old = record("mod", fixtureHash(m_mods.filePath("mod-1.0.jar"), Hashing::Sha512));
        old.filename = "mod-1.0.jar";
        QVERIFY(writeFixtureModIndex(m_folder->indexDir(), old, m_platforms));
        // The record's bytes are kept for a comparison at the end, which also notices a record
        // rewritten with the same file name.
        const QByteArray oldRecord = readFile(m_folder->indexDir().filePath("mod.pw.toml"));
        QVERIFY(settledRows(1));

        const QByteArray newBytes = "new jar";
        m_net->server()->route("GET", "/files/mod-1.1.jar", LoopbackHttpServer::Response::ok(newBytes));
        QJsonObject file =
            ModrinthFixtures::file("mod-1.1.jar", true, m_net->server()->url("/files/mod-1.1.jar").toString());
        file.insert("hashes", QJsonObject{{"sha512", Hashing::hash(newBytes, Hashing::Sha512)}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{old.hash, version}}));

        const ResourceDownloadServices services{m_games->globalSettings(), m_net->context(), &*m_meta, 0, &m_platforms};
        ModFolderPage page(m_instance.get(), &*m_folder, &services);
        RunAnswers answers("confirmOneButton", true, false);
        const QString path = m_mods.filePath("mod-1.0.jar");
        const QByteArray rewritten = "the player's own rewrite of the jar";
        // Runs inside updateMods, while the review is open. The local variables it refers to
        // outlive that call.
        answers.beforeReviewAccepted = [&] {
            writeFile(path, rewritten);
            QFile touched(path);
            // The time stamp moves 60 seconds ahead, so that the rewrite is seen even if it comes
            // within the same clock tick as the first write.
            if (touched.open(QIODevice::ReadWrite))
                touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        };
        LogCapture log;
        page.updateMods(false);
        QCOMPARE(answers.reviews, 1);
        // A box can be a window that is still open on the page or a modal one that RunAnswers has
        // already closed, so both places are read.
        const auto said = [&] {
            QStringList texts;
            for (const QMessageBox* box : page.findChildren<QMessageBox*>())
                texts.append(box->windowTitle() + "|" + box->text());
            return texts + answers.messages;
        };
        // The rewrite is found on the pool; the page says so when that answer lands.
        QTRY_VERIFY_WITH_TIMEOUT(said().join('\n').contains("Left as they are|"), 5000);
        // Leaves time for a download or replacement that should not happen to show itself.
        QTest::qWait(200);

        // The player's bytes, the old record and the missing request together show that the update
        // left out this mod entirely.
        QCOMPARE(readFile(path), rewritten);
        QVERIFY(!QFileInfo::exists(m_mods.filePath("mod-1.1.jar")));
        QCOMPARE(m_net->server()->requestCount("/files/mod-1.1.jar"), 0);
        QCOMPARE(readFile(m_folder->indexDir().filePath("mod.pw.toml")), oldRecord);
        const QStringList told = said();
        // The text has to name the mod as well, not only carry the title.
        QVERIFY2(std::any_of(
                     told.cbegin(), told.cend(),
                     [](const QString& text) { return text.startsWith("Left as they are|") && text.contains("mod"); }),
                 qPrintable(told.join('\n')));
    }

    // The run holds its candidates across the check: one whose file goes or changes while the platform's
    // answer is held back, and the folder reloads meanwhile, is reported and gets no update.
    void aCandidateThatChangesDuringTheCheckIsReported_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("removed") << true;
        QTest::newRow("rewritten") << false;
    }
    // Here the record exists already and the file changes while the update check waits for its
    // reply, not during the look-up for metadata.
    void aCandidateThatChangesDuringTheCheckIsReported()
    {
        QFETCH(bool, removed);
        withGame();
        const QByteArray bytes = "old jar";
        const QString path = m_mods.filePath("mod-1.0.jar");
        writeFile(path, bytes);
        // The record carries the hash of the original bytes, so the reply of the platform matches
        // the file as it was before the change.
        Packwiz::V1::Mod old = record("mod", Hashing::hash(bytes, Hashing::Sha512));
        old.filename = "mod-1.0.jar";
        QVERIFY(writeFixtureModIndex(m_folder->indexDir(), old, m_platforms));
        QSignalSpy loaded(&*m_folder, &ResourceFolderModel::updateFinished);
        QVERIFY(m_folder->update());
        QVERIFY(loaded.wait(10000));
        // Held handles, not plain pointers: the folder reloads during the run and may let go of
        // its own records.
        m_candidates = m_folder->heldResources();
        QCOMPARE(m_candidates.size(), 1);

        // The platform does offer a newer file. Without the change the mod would get a row, so
        // hasNoUpdates() below rests on the change alone.
        QJsonObject file = ModrinthFixtures::file("mod-1.1.jar", true);
        file.insert("hashes", QJsonObject{{"sha512", digest('f')}});
        const QByteArray answer = ModrinthFixtures::bytes(
            QJsonObject{{old.hash, ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file})}});
        bool reloaded = false;
        m_net->server()->route("POST", QUrl(m_modrinth->baseUrl()).path() + "/version_files/update",
                               [&](const LoopbackHttpServer::Request&) {
                                   if (removed) {
                                       QFile::remove(path);
                                   } else {
                                       writeFile(path, "new jar");
                                       QFile rewritten(path);
                                       if (rewritten.open(QIODevice::ReadWrite))
                                           rewritten.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                                                 QFileDevice::FileModificationTime);
                                   }
                                   // The reply waits for the reload, so the dialog goes on with a
                                   // folder that has already replaced its rows.
                                   QSignalSpy again(&*m_folder, &ResourceFolderModel::updateFinished);
                                   m_folder->update();
                                   reloaded = again.wait(10000);
                                   // The folder's old record would be freed here if nothing held it.
                                   QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                                   return LoopbackHttpServer::Response::ok(answer);
                               });
        // The second true ticks the option in the report, which would disable unavailable mods.
        RunAnswers answers("confirmOneButton", true, true);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false, {ModPlatform::Fabric},
                                    m_platforms);
        // From here on the test holds no handle of its own to the candidates.
        m_candidates.clear();
        dialog.checkCandidates();

        // Proves that the route ran and the reload finished in time; without it the case would not
        // have met the situation it is about.
        QVERIFY(reloaded);
        QCOMPARE(answers.reports.size(), 1);
        QVERIFY(answers.reports.first().startsWith("Failed to check for updates|"));
        QVERIFY(answers.reports.first().contains("The file changed or was removed while checking for updates."));
        QVERIFY(dialog.hasNoUpdates());
        // Ticking "Disable unavailable mods" leaves the changed file alone.
        QCOMPARE(QFileInfo::exists(path), !removed);
        QVERIFY(!QFileInfo::exists(path + ".disabled"));
    }

    // One session of a folder without an index yet: a download, a look-up that writes metadata for a local
    // file, a removal and a second check all see what the session wrote, without a restart.
    void oneSessionSeesWhatItWrote()
    {
        withGame();
        Modrinth::registerHosts(
            *m_net->context(), nullptr,
            {m_modrinth->baseUrl(), "https://staging-api.modrinth.invalid", m_net->server()->url("/").toString()});
        QVERIFY(fabricJar(m_mods.filePath("local.jar"), "local"));
        const QString localHash = fixtureHash(m_mods.filePath("local.jar"), Hashing::Sha512);
        // States the starting point: nothing has made the index folder yet, so a later step has to
        // make it while the folder is already being watched.
        QVERIFY(!QFileInfo::exists(m_folder->indexDir().path()));
        // Watching is switched on because the session relies on the folder noticing by itself what
        // the download and the look-up write.
        QVERIFY(m_folder->startWatching());
        QVERIFY(settled({"local.jar=Unknown"}));

        // The download makes the index folder.
        const QString staged = m_dir->filePath("a.jar");
        // The jar is built outside the mods folder, so it can get in only through the download.
        QVERIFY(fabricJar(staged, "a"));
        m_net->server()->route("GET", "/files/a.jar", LoopbackHttpServer::Response::ok(readFile(staged)));
        auto pack = std::make_shared<ModPlatform::IndexedPack>();
        pack->projectId = QString("pa");
        pack->provider = ModPlatform::ResourceProvider::MODRINTH;
        pack->name = "A";
        pack->slug = "a-mod";
        ModPlatform::IndexedVersion version;
        version.projectId = QString("pa");
        version.fileId = QString("va");
        version.versionNumber = "1.0";
        version.fileName = "a.jar";
        version.downloadUrl = m_net->server()->url("/files/a.jar").toString();
        version.hashAlgorithm = "sha512";
        // The hash is that of the bytes served, so the download fits its version.
        version.hash = fixtureHash(staged, Hashing::Sha512);
        ResourceDownloadTask download(*m_net->context(), pack, version, &*m_folder, true, "download");
        QVERIFY(runToEnd(&download));
        QVERIFY2(download.wasSuccessful(), qPrintable(download.failReason()));
        // The download brought its record along and shows its provider; the local jar still has
        // none.
        QVERIFY(settled({"a.jar=Modrinth", "local.jar=Unknown"}));

        // The first check looks the local file up, writes its metadata into the index folder and finds nothing
        // newer; the list shows the provider at once.
        QJsonObject localFile = ModrinthFixtures::file("local.jar", true);
        localFile.insert("hashes", QJsonObject{{"sha512", localHash}});
        m_modrinth->serveJson("POST", "/version_files",
                              ModrinthFixtures::bytes(QJsonObject{
                                  {localHash, ModrinthFixtures::version("vl", "pl", "2024-01-10", {localFile})}}));
        m_modrinth->serveProject(ModrinthFixtures::project("pl", "local-mod", "Local"));
        m_modrinth->serveJson("POST", "/version_files/update", "{}");
        // Checks every mod the folder shows and tells how many questions the check asked.
        const auto checkTheFolder = [this] {
            m_candidates = m_folder->heldResources();
            RunAnswers answers("confirmOneButton", true, false);
            LogCapture log;
            ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                        {ModPlatform::Fabric}, m_platforms);
            dialog.checkCandidates();
            // Counts the files the run had to ask about, that is those without metadata.
            return answers.questions.size();
        };
        // Only local.jar is asked about, since a.jar got its record from the download.
        QCOMPARE(checkTheFolder(), 1);
        QVERIFY(settled({"a.jar=Modrinth", "local.jar=Modrinth"}));

        // Removing the download takes its metadata along: no row stays behind.
        int row = 0;
        while (row < m_folder->rowCount() && m_folder->at(row).fileinfo().fileName() != "a.jar")
            ++row;
        // The row is looked up by file name first, because the position of a.jar among the rows is
        // not given.
        QVERIFY(m_folder->deleteResources({m_folder->index(row, 0)}));
        QVERIFY(settled({"local.jar=Modrinth"}));
        QVERIFY(!QFileInfo::exists(m_mods.filePath("a.jar")));
        // Records are named after the slug, so a.jar belongs to a-mod.pw.toml.
        QVERIFY(!QFileInfo::exists(m_folder->indexDir().filePath("a-mod.pw.toml")));

        // The second check asks nothing and checks the one mod that is there.
        QCOMPARE(checkTheFolder(), 0);
        QByteArray lastCheck;
        // The first check sent a request as well. The loop keeps the last body, which belongs to
        // the second check.
        for (const auto& request : m_modrinth->requests()) {
            if (request.path.endsWith("/version_files/update"))
                lastCheck = request.body;
        }
        QCOMPARE(QJsonDocument::fromJson(lastCheck).object().value("hashes").toArray(), QJsonArray{localHash});
        m_folder->stopWatching();
    }

private:
    // Writes a small zip with the one file that marks a Fabric mod. The id serves as the name as
    // well, since arg() fills both places marked %1.
    static bool fabricJar(const QString& path, const QString& id)
    {
        const QByteArray json = QString(R"({"schemaVersion":1,"id":"%1","version":"1","name":"%1"})").arg(id).toUtf8();
        return ArchiveFixture::write(path, {ArchiveFixture::file("fabric.mod.json", json)}, "zip");
    }

    // Waits, bounded, until the rows are these files with these providers and nothing is loading or parsing.
    bool settled(QStringList expected)
    {
        // The entries have the form "local.jar=Unknown". Both lists are sorted, so the order of
        // the folder's rows does not matter.
        expected.sort();
        QStringList rows;
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            rows.clear();
            for (int row = 0; row < m_folder->rowCount(); ++row)
                rows.append(m_folder->at(row).fileinfo().fileName() + "=" + m_folder->at(row).provider());
            rows.sort();
            // Matching rows are not enough: while the folder is loading or parsing they could
            // still change after the call.
            if (rows == expected && !m_folder->isUpdating() && !m_folder->hasPendingParseTasks())
                return true;
            QTest::qWait(20);
        }
        // Prints the rows as last seen, since the bool alone would not say what differed.
        qWarning() << "Rows:" << rows;
        return false;
    }

    // The page takes the loader from the instance, unlike the dialog cases, which pass it in.
    // Cases that go through ModFolderPage therefore need this call besides withGame().
    void withFabric()
    {
        auto loader = std::make_shared<VersionFile>();
        loader->uid = "net.fabricmc.fabric-loader";
        loader->version = "0.15.11";
        PackProfile* components = m_instance->getPackProfile();
        components->appendComponent(makeShared<Component>(components, loader->uid, loader));
    }

    // A fabric jar with its Modrinth record, as a download leaves them.
    void installed(const QString& slug, const QString& hash)
    {
        // The hash in the record is whatever the caller passes and need not be the jar's own; the
        // fake platform answers by that hash.
        QVERIFY(fabricJar(m_mods.filePath(slug + ".jar"), slug));
        QVERIFY(writeFixtureModIndex(m_folder->indexDir(), record(slug, hash), m_platforms));
    }

    // The folder loaded and parsed, with this many rows.
    bool settledRows(int count)
    {
        // The spy stands before update(), so a load that ends quickly is not missed.
        QSignalSpy finished(&*m_folder, &ResourceFolderModel::updateFinished);
        if (!m_folder->update() || !finished.wait(10000))
            return false;
        QDeadlineTimer deadline(10000);
        // updateFinished comes before the files are parsed, so the parse tasks need a wait of
        // their own.
        while (m_folder->hasPendingParseTasks() && !deadline.hasExpired())
            QTest::qWait(10);
        return m_folder->rowCount() == count && !m_folder->hasPendingParseTasks();
    }

    // Gives the instance a game version. Without it the check ends in an error box, as
    // anInstanceWithoutTheGameShowsAnError shows.
    void withGame() { GameFixture::useVersionFile(*m_instance, GameFixture::gameVersion("Main", "", {})); }

    static Packwiz::V1::Mod record(const QString& slug, const QString& hash)
    {
        return modrinthFixtureRecord(slug, hash);
    }

    // Starts from a Modrinth record and changes what makes it a CurseForge one: the provider, the
    // numeric ids and a SHA-1, which has 40 hexadecimal digits instead of 128.
    static Packwiz::V1::Mod flameRecord(const QString& slug, int projectId)
    {
        Packwiz::V1::Mod mod = record(slug, QString(40, 'c'));
        mod.provider = ModPlatform::ResourceProvider::FLAME;
        mod.projectId = projectId;
        mod.fileId = 1;
        mod.hashFormat = "sha1";
        return mod;
    }

    // Makes a candidate that is on disk but not loaded through m_folder. The file's content is
    // simply its name, so "x.jar" holds the five bytes "x.jar".
    Resource* candidate(const QString& name, const std::optional<Packwiz::V1::Mod>& metadata)
    {
        writeFile(m_mods.filePath(name), name.toUtf8());
        auto resource = sharedFixtureRecord<Resource>(m_mods.filePath(name));
        // Without metadata the status is set explicitly; it is what makes the run ask for a
        // provider and look the file up.
        if (metadata)
            resource->setMetadata(*metadata, m_platforms.find(metadata->provider));
        else
            resource->setStatus(ResourceStatus::NO_METADATA);
        // The second list keeps the resource alive after m_candidates is cleared, so the returned
        // pointer stays valid until cleanup.
        m_resources.append(resource);
        m_candidates.append(resource);
        return resource.get();
    }

    // Optional so that init can build them anew for every case. Later members refer to earlier
    // ones, which is the order cleanup follows backwards.
    std::optional<NetTestFixture> m_net;
    std::optional<FakeModrinthApi> m_modrinth;
    std::optional<FakeCurseForgeApi> m_curseForge;
    std::optional<Meta::Context> m_meta;
    std::optional<GameFixture> m_games;
    std::unique_ptr<MinecraftInstance> m_instance;
    std::optional<QTemporaryDir> m_dir;
    QDir m_mods;
    std::optional<ModFolderModel> m_folder;
    QList<Resource::Ptr> m_resources;
    QList<Resource::Ptr> m_candidates;
    QWidget m_parent;
    // The folder model is given a pointer to this registry, so cleanup has to reset the folder
    // before the members are destroyed: this one goes before m_folder.
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
};

QUILL_TEST(ResourceUpdateDialogTest)
#include "ResourceUpdateDialogTest.moc"
