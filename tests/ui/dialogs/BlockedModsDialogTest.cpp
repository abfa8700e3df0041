/*
 * Runs the blocked-files dialog on temporary folders and checks that it pairs files with records
 * by digest, watches the right folders and opens only web pages. Most tests build a
 * BlockedFixture, fill a list of records, start a LogCapture and then create the dialog, which
 * writes its findings back into that same list. The search and the hashing run on the thread pool,
 * so tests wait for a log line or a changed record before checking. Button text, summary label and
 * listing are compared with the records, as they must tell the same story.
 */
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <memory>

#include <sys/stat.h>

#include "FixtureSettings.h"
#include "InotifyFacts.h"
#include "LogCapture.h"
#include "MainThreadCalls.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "settings/INISettingsObject.h"
#include "tasks/ReleaseAfterWatches.h"
#include "ui/dialogs/BlockedModsDialog.h"
#include "util/MainThreadCheck.h"

namespace {
// Gives lower-case hex. One test upper-cases it to vary the spelling of a digest.
QString sha1Of(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
}

// The default address uses the reserved .invalid domain, which never resolves. Records made
// without an address of their own share it, which matters where link targets are counted.
BlockedMod blocked(const QString& name, const QString& hash, const QString& url = "https://example.invalid/p")
{
    BlockedMod mod;
    mod.name = name;
    mod.hash = hash;
    mod.websiteUrl = url;
    mod.targetFolder = "mods";
    return mod;
}

// A downloads folder and a central mods folder the dialog watches, and the global settings naming them.
struct BlockedFixture
{
    BlockedFixture() : settings(dir.filePath("launcher.cfg"), readFixtureSettings(dir.filePath("launcher.cfg")))
    {
        downloads = dir.filePath("Downloads");
        // The name starts with "Downloads" on purpose. A plain prefix comparison of paths would
        // take its files for files below the downloads folder, and the test on moving relies on
        // this.
        centralMods = dir.filePath("Downloads-old");
        QDir().mkpath(downloads);
        QDir().mkpath(centralMods);
        settings.registerSetting("DownloadsDir", downloads);
        settings.registerSetting("CentralModsDir", centralMods);
        // Subfolders of the downloads folder are left out and nothing is moved unless a test sets
        // otherwise before it creates the dialog.
        settings.registerSetting("DownloadsDirWatchRecursive", false);
        settings.registerSetting("MoveModsFromDownloadsDir", false);
        settings.registerSetting("NumberOfConcurrentTasks", 4);
    }

    // Must stay the first member: the constructor builds the settings from a path inside it, and
    // members are initialised in declaration order. It is also destroyed last, so the folder
    // outlives the settings file.
    QTemporaryDir dir;
    INISettingsObject settings;
    QString downloads;
    QString centralMods;
};

// The label of this button sums up the state: "OK" once every record is matched, "Skip" while one
// is missing.
QString okText(BlockedModsDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->text();
}

QString foundText(BlockedModsDialog& dialog)
{
    return dialog.findChild<QLabel*>("labelModsFound")->text();
}

// The link targets of a rich-text listing, in order.
QStringList anchorsOf(const QTextBrowser* browser)
{
    QStringList anchors;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        // A block is walked by fragments, runs of text with one format, so a single link may be
        // met more than once. Repeated targets are dropped, and two records with the same address
        // give one entry.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty() && !anchors.contains(format.anchorHref()))
                anchors << format.anchorHref();
        }
    }
    return anchors;
}

// Takes what the dialog hands to the desktop for every scheme a pack might name.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    static inline const QStringList schemes{"http", "https", "file", "smb", "javascript"};
    OpenedUrls()
    {
        // While a handler is set, QDesktopServices::openUrl() calls it instead of starting a
        // program. The method is named by a string and looked up at run time, so open() has to
        // remain a slot.
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        // Handlers apply to the whole process, so they are taken off again to leave later tests
        // unaffected.
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_DISABLE_COPY_MOVE(OpenedUrls)
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Counts the log lines that announce a hash task. The capture must therefore exist before the
// dialog does, or early tasks are missed.
int hashersStarted(const LogCapture& log)
{
    int count = 0;
    for (const QString& line : log.lines())
        count += line.startsWith("[Blocked Mods Dialog] Creating Hash task for path:");
    return count;
}
}  // namespace

class BlockedModsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheDownloadedFile_data()
    {
        QTest::addColumn<QString>("recordName");
        QTest::addColumn<bool>("recordHasDigest");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<int>("hashers");

        // A record without a digest still has its file hashed, as the count of 1 shows, but an
        // equal name is not enough for a match.
        QTest::newRow("same name, no digest: never matched, by name alone")
            << "Foo.jar" << false << "FOO.JAR" << QByteArray("foo") << false << 1;
        QTest::newRow("same name, right digest") << "Foo.jar" << true << "foo.jar" << QByteArray("foo") << true << 1;
        QTest::newRow("same name, wrong content") << "Foo.jar" << true << "foo.jar" << QByteArray("bar") << false << 1;
        // Case and separators are ignored when candidates are picked: "-", "+" and "." in the
        // record stand against "_", a double space and a space in the file name. The digest then
        // decides.
        QTest::newRow("separators differ, right digest")
            << "foo-mod+1.2.jar" << true << "Foo_Mod  1 2.jar" << QByteArray("foo") << true << 1;
        QTest::newRow("separators differ, wrong digest")
            << "foo-mod-1.2.jar" << true << "foo_mod_1.2.jar" << QByteArray("bar") << false << 1;
        // The content is the right one, so the count of 0 shows that the name alone keeps a file
        // in a watched folder from being hashed.
        QTest::newRow("unrelated name is not hashed")
            << "Foo.jar" << true << "something-else.jar" << QByteArray("foo") << false << 0;
    }
    void matchesTheDownloadedFile()
    {
        QFETCH(QString, recordName);
        QFETCH(bool, recordHasDigest);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(bool, matched);
        QFETCH(int, hashers);

        BlockedFixture fixture;
        // Written before the dialog exists, so the first search has to find it without any change
        // notice.
        writeFile(fixture.downloads + "/" + fileName, content);
        // The digest is that of "foo" in every row that has one, so the rows with content "bar"
        // are the wrong downloads.
        QList<BlockedMod> mods{blocked(recordName, recordHasDigest ? sha1Of("foo") : QString())};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "Blocked mods found", "text", mods, "sha1");
        // The file may already be there, but results arrive through the event loop, so right after
        // construction nothing is matched yet.
        QCOMPARE(okText(dialog), QString("Skip"));
        // With no file to hash there is no finished line to wait for, so the row with 0 hashers
        // waits for the line about watch paths instead.
        if (hashers > 0)
            QTRY_VERIFY(log.lines().contains("[Blocked Mods Dialog] All hash tasks finished"));
        else
            QTRY_VERIFY(log.lines().join('\n').contains("Adding Watch Path:"));

        // The dialog writes into the list it was given, so the list is declared before the dialog
        // and outlives it.
        QCOMPARE(mods[0].matched, matched);
        QCOMPARE(mods[0].localPath, matched ? fixture.downloads + "/" + fileName : QString());
        QCOMPARE(mods[0].move, false);
        QCOMPARE(hashersStarted(log), hashers);
        QCOMPARE(okText(dialog), matched ? QString("OK") : QString("Skip"));
        QCOMPARE(foundText(dialog).endsWith("All mods found"), matched);
        QCOMPARE(foundText(dialog) == "Please download the missing mods.", !matched);
        // The button is there to open pages of missing files, so it is disabled once none is
        // missing.
        QCOMPARE(dialog.findChild<QPushButton*>("openMissingButton")->isEnabled(), !matched);
    }

    // The listing has a paragraph per record; a file found or gone changes only its record's paragraph, and
    // the listing reads as one made afresh.
    void aFoundOrGoneFileChangesOnlyItsRecordsParagraph()
    {
        BlockedFixture fixture;
        // The middle record is the one that changes, so there is an untouched paragraph on either
        // side of it.
        QList<BlockedMod> mods{blocked("a.jar", sha1Of("a")),
                               blocked("b.jar", sha1Of("b"), "https://example.invalid/b"),
                               blocked("c.jar", sha1Of("c"))};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        auto* listing = dialog.findChild<QTextBrowser*>("textBrowserModsListing");
        // The first search must be over before the revisions are noted, or its own updates could
        // be taken for later ones.
        QTRY_VERIFY(log.lines().join('\n').contains("Adding Watch Path:"));
        QTextDocument* document = listing->document();
        QCOMPARE(document->blockCount(), 3);
        // A block's revision number changes when that block is edited. Equal numbers therefore
        // prove that a paragraph was left alone, which equal text would not, as a rewrite could
        // give the same words.
        const auto revisions = [document] {
            QList<int> all;
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                all << block.revision();
            return all;
        };
        const QList<int> before = revisions();
        const QString file = fixture.downloads + "/b.jar";
        writeFile(file, "b");
        QTRY_VERIFY_WITH_TIMEOUT(mods[1].matched, 5000);
        QCOMPARE(document->blockCount(), 3);
        QList<int> after = revisions();
        QCOMPARE(after[0], before[0]);
        QVERIFY(after[1] != before[1]);
        QCOMPARE(after[2], before[2]);
        const auto paragraph = [document](int number) { return document->findBlockByNumber(number).text(); };
        const QString text = listing->toPlainText();
        QVERIFY2(paragraph(0).contains("a.jar") && paragraph(0).contains("Not Found"), qPrintable(text));
        QVERIFY2(paragraph(1).contains("Found at " + file), qPrintable(text));
        QVERIFY2(paragraph(2).contains("c.jar") && paragraph(2).contains("Not Found"), qPrintable(text));
        // Three records give two targets, because a.jar and c.jar share the default address.
        QCOMPARE(anchorsOf(listing), (QStringList{"https://example.invalid/p", "https://example.invalid/b"}));
        // Only the status is coloured: the name before it takes no colour from the text it replaced.
        const QTextBlock found = document->findBlockByNumber(1);
        QVERIFY(!found.begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));

        QVERIFY(QFile::remove(file));
        QTRY_VERIFY_WITH_TIMEOUT(!mods[1].matched, 5000);
        // Waited for separately from the record, so the test does not depend on the record and the
        // listing changing at the same moment.
        QTRY_VERIFY_WITH_TIMEOUT(paragraph(1).contains("Not Found"), 5000);
        QCOMPARE(document->blockCount(), 3);
        QCOMPARE(revisions()[0], before[0]);
    }

    void oneFileMatchesOneRecordOfADigest()
    {
        BlockedFixture fixture;
        writeFile(fixture.downloads + "/a.jar", "same");
        // Both records fit the one file: the names differ only in case, and the second digest is
        // the same one in upper case. The first record takes the file and the second stays
        // missing.
        QList<BlockedMod> mods{blocked("a.jar", sha1Of("same")), blocked("A.jar", sha1Of("same").toUpper())};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        QTRY_VERIFY(log.lines().contains("[Blocked Mods Dialog] All hash tasks finished"));
        QVERIFY(mods[0].matched);
        QVERIFY(!mods[1].matched);
        QVERIFY(!dialog.allModsMatched());
    }

    void watchesSubfoldersAsConfigured_data()
    {
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QString>("folderSetting");
        QTest::addColumn<bool>("matched");
        QTest::newRow("downloads, flat") << false << "DownloadsDir" << false;
        QTest::newRow("downloads, recursive") << true << "DownloadsDir" << true;
        // The flag is off in this row, yet the nested file is found, because the flag applies to
        // the downloads folder only.
        QTest::newRow("central mods folder is always recursive") << false << "CentralModsDir" << true;
    }
    void watchesSubfoldersAsConfigured()
    {
        QFETCH(bool, recursive);
        QFETCH(QString, folderSetting);
        QFETCH(bool, matched);
        BlockedFixture fixture;
        fixture.settings.set("DownloadsDirWatchRecursive", recursive);
        // The setting's name picks the folder, so one body serves both. The file lies two levels
        // down, so looking just one level deep would not find it.
        writeFile(fixture.settings.get(folderSetting).toString() + "/nested/deeper/Foo.jar", "x");
        QList<BlockedMod> mods{blocked("Foo.jar", sha1Of("x"))};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        QTRY_VERIFY(log.lines().join('\n').contains("Adding Watch Path:"));
        if (matched) {
            QTRY_VERIFY_WITH_TIMEOUT(mods[0].matched, 5000);
        } else {
            // Nothing announces that a file was passed over, so the test allows a fixed time in
            // which a wrong match could appear.
            QTest::qWait(200);
            QVERIFY(!mods[0].matched);
        }
    }

    // Closing a watch descriptor right after its watches went waits for the kernel: a dialog that goes drops its
    // watches at once and closes the descriptor only once that settled.
    void aDialogThatGoesDropsItsWatchesAtOnceAndClosesThemLater()
    {
        // Dialogs of earlier tests may still have descriptors waiting to be closed. They must be
        // gone first, or the counts taken below would shift during the test.
        QTRY_COMPARE_WITH_TIMEOUT(releasesAfterWatchesPending(), 0, 5000);
        BlockedFixture fixture;
        const int watchesBefore = inotifyWatches();
        const int descriptorsBefore = inotifyDescriptors();
        QList<BlockedMod> mods{blocked("Foo.jar", sha1Of("x"))};
        auto dialog = std::make_unique<BlockedModsDialog>(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        // The watches are added by the search on the pool, so they are not there yet when the
        // constructor returns.
        QTRY_VERIFY_WITH_TIMEOUT(inotifyWatches() > watchesBefore, 5000);
        dialog.reset();
        // Compared without waiting: the watches must be gone by the time the destructor returns,
        // while one release is pending and the descriptor is still open. Only the closing is
        // allowed to take time.
        QCOMPARE(inotifyWatches(), watchesBefore);
        QCOMPARE(releasesAfterWatchesPending(), 1);
        QVERIFY(inotifyDescriptors() > descriptorsBefore);
        QTRY_COMPARE_WITH_TIMEOUT(inotifyDescriptors(), descriptorsBefore, 5000);
    }

    // The search that finds the folders watches them, every subfolder of the trees too, so the window neither
    // looks them up nor adds their watches; a file arriving deep down is seen through its folder's watch.
    void theSearchWatchesEveryFolderItFinds()
    {
        QTRY_COMPARE_WITH_TIMEOUT(releasesAfterWatchesPending(), 0, 5000);
        BlockedFixture fixture;
        fixture.settings.set("DownloadsDirWatchRecursive", true);
        for (const QString& folder : {fixture.downloads + "/a/b", fixture.downloads + "/c", fixture.centralMods + "/d"})
            QVERIFY(QDir().mkpath(folder));
        const int watchesBefore = inotifyWatches();
        QList<BlockedMod> mods{blocked("Foo.jar", sha1Of("foo"))};
        LogCapture log(true);
        // Starts recording before the dialog is created, so that calls made by its constructor
        // count too.
        const MainThreadCalls calls;
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        QTRY_VERIFY(log.lines().join('\n').contains("Adding Watch Path:"));
        // Six folders: Downloads, Downloads/a, Downloads/a/b, Downloads/c, Downloads-old and
        // Downloads-old/d.
        QCOMPARE(inotifyWatches() - watchesBefore, 6);
        QVERIFY2(calls.watchesAdded().isEmpty(), qPrintable(calls.watchesAdded().join('\n')));
        // Keeps just the paths inside the fixture's folder, so look-ups that have nothing to do
        // with the watched trees do not fail the test.
        const QStringList looked = calls.looked().filter(fixture.dir.path());
        QVERIFY2(looked.isEmpty(), qPrintable(looked.join('\n')));

        writeFile(fixture.downloads + "/a/b/foo.jar", "foo");
        QTRY_VERIFY_WITH_TIMEOUT(mods[0].matched, 5000);
        QCOMPARE(mods[0].localPath, fixture.downloads + "/a/b/foo.jar");
        // Checked again because handling the new file must not make the window's thread add
        // watches either.
        QVERIFY2(calls.watchesAdded().isEmpty(), qPrintable(calls.watchesAdded().join('\n')));
    }

    void aSubfolderMadeLaterIsSearchedWhenRecursive()
    {
        BlockedFixture fixture;
        fixture.settings.set("DownloadsDirWatchRecursive", true);
        QList<BlockedMod> mods{blocked("Foo.jar", sha1Of("foo"))};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        QTRY_VERIFY(log.lines().join('\n').contains("Adding Watch Path:"));
        QVERIFY(!mods[0].matched);

        QVERIFY(QDir().mkpath(fixture.downloads + "/later"));
        // Lets the new folder be noticed and watched before files appear in it, so the files
        // arrive as a change of their own.
        QTest::qWait(200);
        writeFile(fixture.downloads + "/later/foo.jar", "foo");
        // Has the same content as the wanted file, so the hash count at the end shows that its
        // name alone ruled it out.
        writeFile(fixture.downloads + "/later/unrelated.jar", "foo");
        QTRY_VERIFY_WITH_TIMEOUT(mods[0].matched, 5000);
        QCOMPARE(mods[0].localPath, fixture.downloads + "/later/foo.jar");
        QCOMPARE(okText(dialog), QString("OK"));
        // Only the file whose name matches was hashed.
        QTRY_VERIFY(log.lines().contains("[Blocked Mods Dialog] All hash tasks finished"));
        QCOMPARE(hashersStarted(log), 1);
    }

    void movesOnlyFromBelowTheDownloadsFolder_data()
    {
        QTest::addColumn<bool>("moveSetting");
        QTest::addColumn<bool>("inDownloads");
        QTest::addColumn<bool>("move");
        QTest::newRow("setting on, in downloads") << true << true << true;
        // The file is matched here as well, but Downloads-old is a neighbour of Downloads and not
        // below it, so it must not be marked for moving.
        QTest::newRow("setting on, in a sibling folder named like it") << true << false << false;
        QTest::newRow("setting off") << false << true << false;
    }
    void movesOnlyFromBelowTheDownloadsFolder()
    {
        QFETCH(bool, moveSetting);
        QFETCH(bool, inDownloads);
        QFETCH(bool, move);
        BlockedFixture fixture;
        fixture.settings.set("MoveModsFromDownloadsDir", moveSetting);
        const QString folder = inDownloads ? fixture.downloads : fixture.centralMods;
        writeFile(folder + "/x.jar", "x");
        QList<BlockedMod> mods{blocked("x.jar", sha1Of("x"))};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        // The move flag means something only for a matched record, so the match is awaited first,
        // also in the rows that expect no move.
        QTRY_VERIFY(mods[0].matched);
        QCOMPARE(mods[0].localPath, folder + "/x.jar");
        QCOMPARE(mods[0].move, move);
    }

    void aDroppedFileIsHashedWhateverItsName()
    {
        BlockedFixture fixture;
        QTemporaryDir elsewhere;
        // Neither the name nor the extension resembles "Real.jar", and the folder is not watched.
        // Only the drop and the digest can lead to a match.
        const QString dropped = elsewhere.filePath("renamed by the browser (1).bin");
        writeFile(dropped, "payload");
        QList<BlockedMod> mods{blocked("Real.jar", sha1Of("payload"))};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        QTRY_VERIFY(log.lines().join('\n').contains("Adding Watch Path:"));

        // A drop names its file outright, so the name filter used for watched folders does not
        // apply.
        dialog.addDroppedFiles({QUrl::fromLocalFile(dropped)});
        QTRY_VERIFY(mods[0].matched);
        QCOMPARE(mods[0].localPath, dropped);
        QCOMPARE(okText(dialog), QString("OK"));
    }

    // Only the file itself is ever copied into the instance: a link, even to the right file, and a pipe under the
    // record's name are never hashed or taken, found or dropped, and the listing names them.
    void aLinkOrOtherKindIsNotTaken_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("a link to the right file") << "link" << false;
        QTest::newRow("a dropped link to the right file") << "link" << true;
        QTest::newRow("a dropped pipe") << "pipe" << true;
    }
    void aLinkOrOtherKindIsNotTaken()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dropped);
        BlockedFixture fixture;
        // The real file lies in a folder that is not watched, so a match could come only through
        // the candidate made below.
        const QString real = fixture.dir.filePath("elsewhere/Foo.jar");
        writeFile(real, "foo");
        QTemporaryDir dropFolder;
        // A file to be found goes into the downloads folder. A file to be dropped goes into an
        // unwatched one, so that the search cannot come across it first.
        const QString candidate = (dropped ? dropFolder.path() : fixture.downloads) + "/Foo.jar";
        // Opening a pipe to read it normally blocks until something opens it for writing, so a
        // hash task on one would hang. The kind of file has to be checked before it is opened.
        if (kind == "link")
            QVERIFY(QFile::link(real, candidate));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(candidate).constData(), 0600), 0);
        QList<BlockedMod> mods{blocked("Foo.jar", sha1Of("foo"))};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        QTRY_VERIFY(log.lines().join('\n').contains("Adding Watch Path:"));
        if (dropped)
            dialog.addDroppedFiles({QUrl::fromLocalFile(candidate)});
        QTRY_VERIFY(log.lines().join('\n').contains("Not taking"));
        // The refusal is logged by now. The extra time would let a hash or a match that was
        // started regardless come to light.
        QTest::qWait(200);
        QVERIFY(!mods[0].matched);
        QCOMPARE(mods[0].localPath, QString());
        // Zero tasks means the candidate was turned away before its content was read, not because
        // its digest was wrong.
        QCOMPARE(hashersStarted(log), 0);
        QCOMPARE(okText(dialog), QString("Skip"));
        const QString listing = dialog.findChild<QTextBrowser*>("textBrowserModsListing")->toPlainText();
        QVERIFY2(listing.contains("Not taken: " + candidate + " is a link or not a regular file."),
                 qPrintable(listing));
    }

    void aVanishedFileIsNotFoundAgain()
    {
        BlockedFixture fixture;
        const QString file = fixture.downloads + "/Foo.jar";
        writeFile(file, "x");
        QList<BlockedMod> mods{blocked("Foo.jar", sha1Of("x"))};
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        QTRY_VERIFY(mods[0].matched);
        QCOMPARE(okText(dialog), QString("OK"));

        QVERIFY(QFile::remove(file));
        // Removing the file is enough to undo the match: the path is cleared, and both the button
        // and the summary return to their state before the find.
        QTRY_VERIFY(!mods[0].matched);
        QCOMPARE(mods[0].localPath, QString());
        QCOMPARE(okText(dialog), QString("Skip"));
        QCOMPARE(foundText(dialog), QString("Please download the missing mods."));
    }

    // The folders are listed and their files looked at on the pool, at the start and at every change; the
    // window's thread only takes what was found.
    void theFoldersAreSearchedOffTheWindowsThread()
    {
        BlockedFixture fixture;
        // Gives the search some bulk, so that listing or checking files on the window's thread
        // would be real work there.
        for (int i = 0; i < 300; ++i)
            writeFile(fixture.downloads + QString("/other-%1.bin").arg(i), "o");
        const QString file = fixture.downloads + "/Foo.jar";
        writeFile(file, "foo");
        QList<BlockedMod> mods{blocked("Foo.jar", sha1Of("foo"))};
        LogCapture log(true);
        auto pool = std::make_unique<ThreadPoolBlocker>();
        // Checked first, because if the pool were not held the silence in the log below would
        // prove nothing.
        QVERIFY(pool->isBlocking());
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        // While the pool is held, the window's thread has found nothing itself.
        QTest::qWait(200);
        QVERIFY2(!log.contains("adding a Hash task"), qPrintable(log.text()));
        // Frees the pool threads, so the search that was queued can run.
        pool.reset();
        QTRY_VERIFY_WITH_TIMEOUT(mods[0].matched, 5000);
        QVERIFY(QFile::remove(file));
        QTRY_VERIFY_WITH_TIMEOUT(!mods[0].matched, 5000);
        // Checked last, so that it covers the first search as well as the one caused by the
        // removal.
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // A folder that cannot be read is named once, however often the others change.
    void anUnreadableFolderIsNamedOnce()
    {
        BlockedFixture fixture;
        // The folder is deleted while the settings still name it, so it cannot be read when the
        // dialog starts.
        QVERIFY(QDir(fixture.downloads).removeRecursively());
        QTemporaryDir elsewhere;
        const QString dropped = elsewhere.filePath("x.bin");
        writeFile(dropped, "payload");
        QList<BlockedMod> mods{blocked("Real.jar", sha1Of("payload"))};
        LogCapture log(true);
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        // This line still comes, because the central mods folder exists and can be watched.
        QTRY_VERIFY(log.lines().join('\n').contains("Adding Watch Path:"));
        // The drop gives the dialog more work after its start, so that a warning repeated on a
        // later pass would be counted.
        dialog.addDroppedFiles({QUrl::fromLocalFile(dropped)});
        QTRY_VERIFY(mods[0].matched);
        const QString warning =
            "[Blocked Mods Dialog] Failed to add Watch Path (unable to read): \"" + fixture.downloads + "\"";
        // The filter text includes the folder's path, so warnings about other folders do not add
        // to the count.
        QCOMPARE(log.lines().filter(warning).size(), 1);
    }

    void anEmptyListIsComplete()
    {
        BlockedFixture fixture;
        QList<BlockedMod> mods;
        BlockedModsDialog dialog(nullptr, &fixture.settings, "Blocked files found", "<b>text</b>", mods, "sha1");
        QCOMPARE(dialog.windowTitle(), QString("Blocked files found"));
        QCOMPARE(dialog.findChild<QLabel*>("labelDescription")->text(), QString("<b>text</b>"));
        // With no records there is none left to match, so the dialog is complete as soon as it is
        // built and nothing has to be awaited.
        QVERIFY(dialog.allModsMatched());
        QCOMPARE(okText(dialog), QString("OK"));
        QVERIFY(foundText(dialog).endsWith("All mods found"));
        QVERIFY(!dialog.findChild<QPushButton*>("openMissingButton")->isEnabled());
    }

    void buttonsAnswerTheRun()
    {
        BlockedFixture fixture;
        QList<BlockedMod> mods{blocked("Foo.jar", "abc")};
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
        // Nothing is matched here, so going on without the file still counts as accepting. The
        // caller has to ask allModsMatched() to tell a full list from a skipped one.
        box->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The second click replaces the result of the first, so one dialog can serve for both
        // answers.
        box->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void opensOnlyWebPages()
    {
        // Beside two web pages the list holds a local program, a script and "https:relative",
        // which has a web scheme but no host. None of these three may be opened.
        QList<BlockedMod> mods{blocked("a", "", "https://www.curseforge.com/minecraft/mc-mods/a/download/1"),
                               blocked("b", "", "file:///usr/bin/xterm"), blocked("c", "", "http://example.invalid/c"),
                               blocked("d", "", "javascript:alert(1)"), blocked("e", "", "https:relative")};
        // Has no effect on the first call, which takes matched records too. With true as second
        // argument they are left out, so the page of "c" drops from the result.
        mods[2].matched = true;
        QCOMPARE(BlockedModsDialog::pagesToOpen(mods, false),
                 (QList<QUrl>{QUrl("https://www.curseforge.com/minecraft/mc-mods/a/download/1"),
                              QUrl("http://example.invalid/c")}));
        QCOMPARE(BlockedModsDialog::pagesToOpen(mods, true),
                 QList<QUrl>{QUrl("https://www.curseforge.com/minecraft/mc-mods/a/download/1")});
    }

    void onlyWebPagesBecomeLinks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("link");
        QTest::newRow("https page") << "https://www.curseforge.com/minecraft/mc-mods/a/download/1"
                                    << "https://www.curseforge.com/minecraft/mc-mods/a/download/1";
        QTest::newRow("http page") << "http://example.invalid/c"
                                   << "http://example.invalid/c";
        QTest::newRow("local program") << "file:///usr/bin/xterm"
                                       << "";
        QTest::newRow("desktop file") << "/usr/share/applications/x.desktop"
                                      << "";
        QTest::newRow("network share") << "smb://host/share/x.jar"
                                       << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "";
        // If the address went into the markup as it stands, the quote could end the attribute and
        // start a second href. The space is encoded as %20 and the whole remains one target.
        QTest::newRow("a quote that adds a second target") << "https://e.invalid/x' href='file:///usr/bin/xterm"
                                                           << "https://e.invalid/x'%20href='file:///usr/bin/xterm";
        // The same for the other kind of quote, which has to be encoded as %22.
        QTest::newRow("a double quote that adds a second target")
            << "https://e.invalid/x\" href=\"file:///usr/bin/xterm"
            << "https://e.invalid/x%22%20href=%22file:///usr/bin/xterm";
    }
    void onlyWebPagesBecomeLinks()
    {
        QFETCH(QString, address);
        QFETCH(QString, link);
        BlockedFixture fixture;
        QList<BlockedMod> mods{blocked("a.jar", "", address)};
        BlockedModsDialog dialog(nullptr, &fixture.settings, "t", "text", mods, "sha1");
        auto* listing = dialog.findChild<QTextBrowser*>("textBrowserModsListing");
        // With both switched off the browser follows no link by itself, so a click does no more
        // than emit anchorClicked, and the dialog decides what to open.
        QVERIFY(!listing->openLinks() && !listing->openExternalLinks());
        const QStringList anchors = anchorsOf(listing);
        QCOMPARE(anchors, link.isEmpty() ? QStringList() : QStringList{link});
        // An address that does not become a link is still shown as plain text, character for
        // character, so the player can read what the pack named.
        QVERIFY2(listing->toPlainText().contains(address), qPrintable(listing->toPlainText()));

        // A click on whatever the listing holds, or on an address planted in it, reaches the desktop only for
        // a web page.
        OpenedUrls opened;
        // Emitting the signal takes the place of a mouse click, so the dialog need not be on
        // screen.
        for (const QString& anchor : anchors)
            emit listing->anchorClicked(QUrl(anchor));
        // Sent in every row, also where the listing has a good link, so the address has to be
        // checked at the click and not just when the listing is made.
        emit listing->anchorClicked(QUrl("file:///usr/bin/xterm"));
        QCOMPARE(opened.urls, link.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(link)});
    }

    void debugTextNamesTheRecord()
    {
        BlockedMod mod = blocked("Foo.jar", "ab12", "https://e.invalid/f");
        mod.matched = true;
        mod.localPath = "/d/Foo.jar";
        QString text;
        // The temporary QDebug is destroyed at the end of this statement, which leaves the text
        // complete for the comparison. The expected text ends in a space and includes neither the
        // target folder nor the move flag.
        QDebug(&text) << mod;
        QCOMPARE(text, QString("{ name: \"Foo.jar\", websiteUrl: \"https://e.invalid/f\", hash: \"ab12\", matched: "
                               "true, localPath: \"/d/Foo.jar\"} "));
    }
};

QUILL_TEST(BlockedModsDialogTest)
#include "BlockedModsDialogTest.moc"
