#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "CountingRetryPrompt.h"
#include "InstanceFixture.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "meta/MetaContext.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/flame/FlameHostRules.h"
#include "settings/SettingsObject.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/import/ImportPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/util/PathFieldCheck.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Every pack name a page suggested, in order (empty for a withdrawal).
struct SuggestionLog final : NewInstanceSuggestions
{
    // Keeps the order and repeats, so a test can tell a suggestion made once from one made twice,
    // and one made and withdrawn from one never made.
    QStringList names;

    // The receiver owns the task it is handed. This one keeps only the name, so it deletes the
    // task at once; a withdrawal's null is fine to delete.
    void setSuggestedPack(const QString& name, InstanceTask* task) override
    {
        names.append(name);
        delete task;
    }
    // Drops the version, so both kinds of suggestion end up in the same list.
    void setSuggestedPack(const QString& name, QString, InstanceTask* task) override { setSuggestedPack(name, task); }
    void setSuggestedIconFromFile(const QString&, const QString&) override {}
    void setSuggestedIconImage(const QImage&, const QString&) override {}
    void setSuggestedIcon(const QString&) override {}
};
}  // namespace

// The import page of the new-instance dialog: which texts suggest an import task, under which name, and how
// a curseforge:// link is resolved into a download address.
class ImportPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<InstanceFixture> m_data;
    std::unique_ptr<Meta::Context> m_metadata;
    std::unique_ptr<NewInstanceDialog> m_dialog;
    // Handed to the dialog's pages by address, so it must outlive them; cleanup() destroys the
    // dialog while this member still exists.
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();

    ImportPage* page() const { return dynamic_cast<ImportPage*>(m_dialog->container()->getPage("import")); }
    QLineEdit* edit() const { return page()->findChild<QLineEdit*>("modpackEdit"); }
    // The suggestion appears as the placeholder of the name field and not as its text, which is
    // left for what the player types.
    QString suggestedName() const { return m_dialog->findChild<QLineEdit*>("instNameTextBox")->placeholderText(); }
    bool okEnabled() const
    {
        return m_dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
    }
    // The suggested task, taken from the dialog.
    std::unique_ptr<InstanceImportTask> takeTask() const
    {
        return std::unique_ptr<InstanceImportTask>(dynamic_cast<InstanceImportTask*>(m_dialog->extractTask()));
    }
    // The newest message box under the page, or an empty text when there is none. The box is read
    // while still open, so nobody has to answer it.
    QString errorBoxText() const
    {
        const auto boxes = page()->findChildren<QMessageBox*>();
        return boxes.isEmpty() ? QString() : boxes.last()->text();
    }
    QString existingFile(const QString& name, const QByteArray& content) const
    {
        const QString path = m_net->dir()->filePath(name);
        writeFile(path, content);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        // With an empty path as the base, a look-up arrives at the server as /mods/1/files/2, the
        // route the tests serve. It must be set before the dialog is used.
        m_net->context()->apiHosts().setBase(Flame::apiServiceName, m_net->server()->url("").toString());
        m_data = std::make_unique<InstanceFixture>();
        m_data->globalSettings()->registerSetting("NewInstanceGeometry", "");
        m_metadata = std::make_unique<Meta::Context>(*m_net->context());
        m_dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, nullptr, m_data->globalSettings()},
            NewInstancePages::standard(0, *m_net->context(), *m_metadata, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &m_platforms),
            QString());
        QVERIFY(page());
        m_dialog->container()->selectPage("import");
        // The tests work on an opened page, so setup fails here if selecting it did not open it.
        QVERIFY(page()->isOpened);
    }
    void cleanup()
    {
        // The dialog goes first because it was built on the metadata, the settings and the network
        // context; the server goes last.
        m_dialog.reset();
        m_metadata.reset();
        m_data.reset();
        m_net.reset();
    }

    // The prefixes local: and file: are marks for the test and not part of the text entered: the
    // first gives a plain path, the second a file address. Their source stays empty here because
    // the directory is known only at run time.
    void textsThatSuggestAnImport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        // Only the last suffix is removed from the name, so the other dots stay.
        QTest::newRow("a local zip") << "local:My.Pack.Final.zip"
                                     << "My.Pack.Final"
                                     << "";
        QTest::newRow("a local mrpack") << "local:pack.mrpack"
                                        << "pack"
                                        << "";
        QTest::newRow("a file address") << "file:Addressed.zip"
                                        << "Addressed"
                                        << "";
        // The name is decoded, while the address keeps its %20.
        QTest::newRow("a link") << "https://example.org/packs/Cool%20Pack.zip"
                                << "Cool Pack"
                                << "https://example.org/packs/Cool%20Pack.zip";
        // The query is dropped and /file is added to the path. The name comes from that last part,
        // hence "file".
        QTest::newRow("a CurseForge download link") << "https://www.curseforge.com/x/download/123?client=y"
                                                    << "file"
                                                    << "https://www.curseforge.com/x/download/123/file";
    }
    void textsThatSuggestAnImport()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, source);
        QString path = text;
        const bool local = text.startsWith("local:") || text.startsWith("file:");
        if (local) {
            // Takes everything after the first colon as the file name. The two letters are the
            // start of a zip file's signature, so a stub this small passes for an archive.
            path = existingFile(text.section(':', 1), "PK");
            source = QUrl::fromLocalFile(path).toString();
            if (text.startsWith("file:"))
                path = source;
        }
        edit()->setText(path);
        // A local file is looked at on the pool: the dialog keeps its state until the look lands.
        QCOMPARE(okEnabled(), !local);
        QTRY_COMPARE_WITH_TIMEOUT(suggestedName(), name, 5000);
        QVERIFY(okEnabled());
        const auto task = takeTask();
        QVERIFY(task);
        // The fully encoded form is compared, since the default form of a QUrl may show %20 as a
        // space.
        QCOMPARE(task->sourceUrl().toString(QUrl::FullyEncoded), source);
        // False in each row, even for the address on the CurseForge site: where a pasted link
        // points does not set this flag.
        QVERIFY(!task->trustedSource());
    }

    void textsThatSuggestNothing()
    {
        edit()->setText("https://example.org/a.zip");
        QVERIFY(okEnabled());
        // A text file keeps what was suggested before.
        edit()->setText(existingFile("notes.txt", "hello"));
        // Three pauses leave time for the text file to be examined, so the unchanged name below is
        // a decision and not a look still pending.
        QTest::qWait(PathFieldCheck::pauseMs * 3);
        QCOMPARE(suggestedName(), QString("a"));
        // Not a file, not an address: nothing to import.
        edit()->setText("missing/pack.zip");
        // Whether the path exists has to be found out first, so OK goes off only after a while.
        // The two texts after it must not turn it on again.
        QTRY_VERIFY_WITH_TIMEOUT(!okEnabled(), 5000);
        edit()->setText("ftp://example.org/pack.zip");
        QVERIFY(!okEnabled());
        edit()->setText("");
        QVERIFY(!okEnabled());
    }

    // Typed fast, only the newest text's look is answered: a pack named on the way is never suggested.
    void aPackNamedOnTheWayIsNotSuggested_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed key by key") << true;
        QTest::newRow("set twice") << false;
    }
    void aPackNamedOnTheWayIsNotSuggested()
    {
        QFETCH(bool, typed);
        const QString pack = existingFile("Fast.zip", "PK");
        // Declared before the page, so it is destroyed after it and the page's pointer to it stays
        // valid.
        SuggestionLog log;
        ImportPage page(&log, PackServices{});
        // No container selects this page, so the test has to open it itself.
        page.opened();
        auto* field = page.findChild<QLineEdit*>("modpackEdit");
        if (typed) {
            // Typing passes through the full name of the existing Fast.zip before the suffix makes
            // it a missing file. The other row reaches the same state with two changes and no
            // event loop in between.
            QTest::keyClicks(field, pack + ".part");
        } else {
            field->setText(pack);
            field->setText(pack + ".part");
        }
        // An empty log gives index -1 and so the default "-", which differs from the awaited empty
        // name. The wait therefore ends only on a real withdrawal.
        QTRY_COMPARE_WITH_TIMEOUT(log.names.value(log.names.size() - 1, "-"), QString(), 5000);
        QTest::qWait(PathFieldCheck::pauseMs * 3);
        QVERIFY2(!log.names.contains("Fast"), qPrintable(log.names.join(',')));

        // Once the text stays on the pack, it is suggested.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
        // Five backspaces have removed .part, leaving the path of the pack.
        QTRY_COMPARE_WITH_TIMEOUT(log.names.value(log.names.size() - 1), QString("Fast"), 5000);
        // Exactly one suggestion: none left over from the typing, and no repeat now.
        QCOMPARE(log.names.count("Fast"), 1);
    }

    void extraInfoStaysWithItsAddress()
    {
        page()->setUrl("https://example.org/a.zip");
        // Must follow setUrl(), since the ids belong to the address set at that time.
        page()->setExtraInfo({{"pack_id", "1"}, {"pack_version_id", "2"}});
        QCOMPARE(takeTask()->extraInfo().value("pack_id"), QString("1"));
        // Setting the same address again keeps the ids. A different one drops them, or the next
        // import would carry the ids of another pack.
        page()->setUrl("https://example.org/a.zip");
        QCOMPARE(takeTask()->extraInfo().value("pack_id"), QString("1"));
        page()->setUrl("https://example.org/other.zip");
        QVERIFY(takeTask()->extraInfo().isEmpty());
    }

    void curseForgeLinksAreResolved_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // With a display name present, neither the file name nor the address decides the suggested
        // name.
        QTest::newRow("a pack") << QByteArray(
                                       "{\"data\":{\"fileName\":\"X.zip\",\"displayName\":\"Pack X\","
                                       "\"downloadUrl\":\"https://edge.example/X.zip\"}}")
                                << "Pack X"
                                << "";
        // Here the name comes from the download address, Y.zip, and not from the fileName X.zip.
        QTest::newRow("no display name") << QByteArray(
                                                "{\"data\":{\"fileName\":\"X.zip\",\"downloadUrl\":"
                                                "\"https://edge.example/files/Y.zip\"}}")
                                         << "Y"
                                         << "";
        QTest::newRow("blocked") << QByteArray("{\"data\":{\"fileName\":\"X.zip\",\"downloadUrl\":null}}") << ""
                                 << "The modpack X.zip is blocked for third-parties! Please download it manually.";
        // An address that is not a web address counts as no address at all, so it gives the same
        // message as a null one and nothing is suggested.
        QTest::newRow("a local file") << QByteArray(
                                             "{\"data\":{\"fileName\":\"X.zip\",\"downloadUrl\":"
                                             "\"file:///home/player/Downloads/X.zip\"}}")
                                      << ""
                                      << "The modpack X.zip is blocked for third-parties! Please download it manually.";
        QTest::newRow("a network share") << QByteArray(
                                                "{\"data\":{\"fileName\":\"X.zip\",\"downloadUrl\":"
                                                "\"smb://host/share/X.zip\"}}")
                                         << ""
                                         << "The modpack X.zip is blocked for third-parties! Please download it "
                                            "manually.";
        // This parses with the scheme https but an empty host, so checking the scheme alone would
        // let it through.
        QTest::newRow("a web address without a host")
            << QByteArray("{\"data\":{\"fileName\":\"X.zip\",\"downloadUrl\":\"https:X.zip\"}}") << ""
            << "The modpack X.zip is blocked for third-parties! Please download it manually.";
        // The file name does not belong to a pack, which is reported differently from a pack that
        // cannot be downloaded.
        QTest::newRow("not a pack") << QByteArray("{\"data\":{\"fileName\":\"X.jar\"}}") << ""
                                    << "This url isn't a valid modpack !";
        QTest::newRow("no data") << QByteArray("{}") << ""
                                 << "This url isn't a valid modpack !";
        QTest::newRow("not JSON") << QByteArray("<html>") << ""
                                  << "CurseForge answered with something unreadable.";
    }
    void curseForgeLinksAreResolved()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, name);
        QFETCH(QString, error);
        m_net->server()->route("GET", "/mods/1/files/2", Response::ok(answer));
        edit()->setText("curseforge://install?addonId=1");
        // Without a fileId the link is incomplete, and no request may go out for it.
        QCOMPARE(m_net->server()->requests().size(), 0);
        // The first addonId counts: the request goes to mod 1 and the recorded pack_id is 1, not
        // 3.
        edit()->setText("curseforge://install?addonId=1&fileId=2&addonId=3");
        // Checked without waiting, as are the results below: the look-up has finished by the time
        // setText() returns.
        QCOMPARE(m_net->server()->requestCount("/mods/1/files/2"), 1);
        if (!error.isEmpty()) {
            QCOMPARE(errorBoxText(), error);
            QVERIFY(!m_dialog->extractTask());
            return;
        }
        QCOMPARE(suggestedName(), name);
        const auto task = takeTask();
        QVERIFY(task);
        // Compares the whole map, so an extra entry would fail as well as a missing one.
        QCOMPARE(task->extraInfo(), (QMap<QString, QString>{{"pack_id", "1"}, {"pack_version_id", "2"}}));
    }

    // A failed look-up is told once: by the question whether to try again, or else by a box in the player's
    // words, naming what was looked up and the host, without Qt's text or the address.
    void failedCurseForgeLookUpsAreToldOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("error");
        const QString doing = "Could not look up the CurseForge file: ";
        // The error stays empty in the rows with a question, because no box may follow once the
        // retry was declined.
        QTest::newRow("busy, retry declined") << 503 << true << "";
        QTest::newRow("a bad request, retry declined") << 400 << true << "";
        // 503 and 400 get different words: the first invites another try later, the second says
        // the host refused.
        QTest::newRow("busy") << 503 << false << doing + "127.0.0.1 is busy or having trouble; try again later.";
        QTest::newRow("a bad request") << 400 << false << doing + "127.0.0.1 refused the request.";
    }
    void failedCurseForgeLookUpsAreToldOnce()
    {
        QFETCH(int, status);
        QFETCH(bool, asked);
        QFETCH(QString, error);
        CountingRetryPrompt prompt;
        if (asked)
            m_net->context()->prompt = &prompt;
        // The context keeps a plain pointer to a local object. The guard clears it even when a
        // failed check returns early, and runs before the prompt is destroyed because it is
        // declared after it.
        const auto forget = qScopeGuard([this] { m_net->context()->prompt = nullptr; });
        m_net->server()->route("GET", "/mods/1/files/2", Response::withStatus(status, "{\"error\": \"no\"}"));
        edit()->setText("curseforge://install?addonId=1&fileId=2");
        QCOMPARE(prompt.asked, asked ? 1 : 0);
        const auto boxes = page()->findChildren<QMessageBox*>();
        // Together with the count above, this pins down one notice per failure: either the
        // question or the box, never both.
        QCOMPARE(boxes.size(), asked ? 0 : 1);
        if (!asked)
            QCOMPARE(boxes.first()->text(), error);
        QVERIFY(!m_dialog->extractTask());
    }
};

QUILL_TEST(ImportPageTest)
#include "ImportPageTest.moc"
