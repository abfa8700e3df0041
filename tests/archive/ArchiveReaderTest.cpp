/*
 * Exercises ArchiveReader on small archives that ArchiveFixture writes to a temporary folder:
 * listing, seeking an entry, walking with a callback, looking up paths and writing an entry to
 * disk. Many tests share the four-entry archive of sample(). init() and cleanup() put a
 * MainThreadCheck::AllowedHere around each test, as the readers work on the test thread. Failures
 * show as a false or null result together with a logged message, which a test has to announce
 * through QTest::ignoreMessage before the failing call.
 */
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "ArchiveFixture.h"
#include "TestRegistry.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"
#include "util/MainThreadCheck.h"

using ArchiveFixture::Entry;
using OvxZip::ArchiveReader;

class ArchiveReaderTest : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests of this object: sample("zip") writes the same zip.archive anew at each
    // call, so a test should not alter that file for others.
    QTemporaryDir m_dir;

    // Writes one folder and three files in a fixed order, which the walking tests rely on. The
    // name joins format and filter, as in paxgzip.archive, so its ending tells a reader nothing
    // about the format. The last entry brings a non-ASCII name and a long content to each format.
    QString sample(const QString& format, const QString& filter = QString())
    {
        const QString path = m_dir.filePath(format + filter + ".archive");
        const bool ok = ArchiveFixture::write(
            path,
            {ArchiveFixture::folder("assets/"), ArchiveFixture::file("assets/Icon.png", "png-bytes"),
             ArchiveFixture::file("readme.txt", "hello"), ArchiveFixture::file("é.txt", QByteArray(100000, 'x'))},
            format, filter);
        Q_ASSERT(ok);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // These tests run the readers themselves, on the test thread, as the pool would.
        m_readersRunHere.emplace();
    }
    void cleanup() { m_readersRunHere.reset(); }

    void readsEveryFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("filter");
        QTest::newRow("zip") << "zip"
                             << "";
        QTest::newRow("tar.gz") << "pax"
                                << "gzip";
        QTest::newRow("tar.bz2") << "ustar"
                                 << "bzip2";
        QTest::newRow("tar.xz") << "pax"
                                << "xz";
        QTest::newRow("7z") << "7zip"
                            << "";
    }
    void readsEveryFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, filter);
        ArchiveReader reader(sample(format, filter));
        QVERIFY(reader.collectFiles(true));
        // Passing true leaves folder entries out, so three of the four names remain.
        QCOMPARE(reader.getFiles(), (QStringList{"assets/Icon.png", "readme.txt", "é.txt"}));

        auto file = reader.goToFile("é.txt");
        QVERIFY(file);
        // Starts at 0, libarchive's ARCHIVE_OK, so the 1 expected below must have been set by
        // readAll.
        int status = 0;
        QCOMPARE(file->readAll(&status), QByteArray(100000, 'x'));
        QCOMPARE(status, 0 + 1);  // ARCHIVE_EOF
        QCOMPARE(file->dateTime(), QDateTime::fromSecsSinceEpoch(1700000000));
    }

    // The second call adds to the list instead of replacing it: four names with the folder, then
    // three without it, make seven, with the files listed twice.
    void collectFilesAppendsAndCanListFolders()
    {
        ArchiveReader reader(sample("zip"));
        QVERIFY(reader.collectFiles(false));
        QCOMPARE(reader.getFiles().size(), 4);
        QVERIFY(reader.getFiles().contains("assets/"));
        QVERIFY(reader.collectFiles(true));
        QCOMPARE(reader.getFiles().size(), 7);
    }

    void emptyArchive()
    {
        const QString path = m_dir.filePath("empty.tar");
        QVERIFY(ArchiveFixture::write(path, {}, "pax"));
        ArchiveReader reader(path);
        int calls = 0;
        // The comma expression counts the call and returns true, so an unexpected call shows up in
        // calls and not as a failed walk.
        QVERIFY(reader.parse([&](ArchiveReader::File*) { return ++calls, true; }));
        QCOMPARE(calls, 0);
        QVERIFY(reader.collectFiles(true));
        QVERIFY(reader.getFiles().isEmpty());
    }

    void missingArchive()
    {
        ArchiveReader reader(m_dir.filePath("missing.zip"));
        // One ignoreMessage covers one message, so it is repeated before the second call; an
        // announced message that does not come fails the test.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to open archive file: .*missing\\.zip"));
        QVERIFY(!reader.parse([](ArchiveReader::File*) { return true; }));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to open archive file:"));
        QVERIFY(!reader.goToFile("a"));
    }

    void walkStopsAndFails()
    {
        ArchiveReader reader(sample("zip"));
        QStringList seen;
        // Setting stop ends the walk early but still as a success: at the second name it turns
        // true, and the two remaining files are not visited.
        QVERIFY(reader.parse([&](ArchiveReader::File* f, bool& stop) {
            seen << f->filename();
            stop = seen.size() == 2;
            return true;
        }));
        QCOMPARE(seen, (QStringList{"assets/", "assets/Icon.png"}));

        // Returning false, in contrast, makes the walk fail at once, so the message names the
        // first entry.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to parse file: \"assets/\""));
        QVERIFY(!reader.parse([](ArchiveReader::File*) { return false; }));
    }

    // An archive cut short ends its walk with a failure, not with the entries before the cut as the whole.
    void truncatedArchiveFailsTheWalk()
    {
        // ustar without a filter keeps the bytes uncompressed, so the place of the cut can be
        // worked out from block sizes.
        QFile whole(sample("ustar"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // Headers and contents take 512-byte blocks: the folder one, the icon and the readme two each; the cut
        // falls in the last header.
        const QByteArray bytes = whole.readAll().left(5 * 512 + 100);
        // The 2660 bytes kept hold three whole entries and the first 100 bytes of the fourth one's
        // header.
        QFile cut(m_dir.filePath("cut.tar"));
        QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(bytes) == bytes.size());
        // Closing writes out buffered bytes before the reader opens the same path.
        cut.close();
        ArchiveReader reader(cut.fileName());
        QStringList seen;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to read an entry of .*cut\\.tar"));
        // Records the name first, then lets the result of skip() decide whether the walk goes on.
        QVERIFY(!reader.parse([&](ArchiveReader::File* f) { return seen << f->filename(), f->skip(); }));
        QCOMPARE(seen, (QStringList{"assets/", "assets/Icon.png", "readme.txt"}));
    }

    // Front-to-back reading walks a zip like the seeking one, and refuses what is not a zip.
    void streamingReadsZipsOnly()
    {
        ArchiveReader zip(sample("zip"), 10240, ArchiveReader::Reading::ZipStreaming);
        QVERIFY(zip.collectFiles(true));
        QCOMPARE(zip.getFiles(), (QStringList{"assets/Icon.png", "readme.txt", "é.txt"}));
        // A finished walk does not use up the reader: an entry can still be sought from the front
        // afterwards.
        QCOMPARE(zip.goToFile("é.txt")->readAll(), QByteArray(100000, 'x'));

        // A compressed tar is refused on opening, so the caller gets false and not an empty
        // listing.
        ArchiveReader tar(sample("pax", "gzip"), 10240, ArchiveReader::Reading::ZipStreaming);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to open archive file:"));
        QVERIFY(!tar.collectFiles(true));
    }

    void goToFileIsCaseSensitive()
    {
        ArchiveReader reader(sample("zip"));
        QVERIFY(!reader.goToFile("README.TXT"));
        auto file = reader.goToFile("readme.txt");
        QVERIFY(file);
        QVERIFY(file->isFile());
        QCOMPARE(file->readAll(), QByteArray("hello"));
    }

    // The first three rows all mean the archive's root, which exists without an entry of its own.
    void exists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("slash") << "/" << true;
        QTest::newRow("dot") << "./" << true;
        // One step down and two up ends above the root.
        QTest::newRow("dot dot") << "assets/../.." << false;
        QTest::newRow("file") << "readme.txt" << true;
        QTest::newRow("leading slash") << "/readme.txt" << true;
        // Case is ignored here, unlike in goToFile.
        QTest::newRow("other case") << "ASSETS/icon.PNG" << true;
        QTest::newRow("folder with files below") << "assets" << true;
        // A folder is matched by whole path parts: "asse" begins "assets/Icon.png" but is not a
        // part of it.
        QTest::newRow("partial name is no folder") << "asse" << false;
        QTest::newRow("absent") << "nothing.txt" << false;
    }
    void exists()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        ArchiveReader reader(sample("zip"));
        // Collected without folder entries, so getFiles() holds no "assets/" that the folder row
        // could match directly.
        QVERIFY(reader.collectFiles(true));
        QCOMPARE(reader.exists(path), expected);
    }

    // The link checks of writeFile, one entry at a time, against a root two folders deep.
    void writeFileRootCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("accepted");
        // The kinds travel as int, which QtTest can store without a meta type for the enum; the
        // test casts them back.
        const int sym = int(Entry::Kind::Symlink);
        const int hard = int(Entry::Kind::Hardlink);
        QTest::newRow("regular file") << "sub/a.txt" << int(Entry::Kind::File) << "" << true;
        // A symlink's target is resolved from the link's own folder: from root/sub, "../a.txt" is
        // root/a.txt.
        QTest::newRow("symlink inside") << "sub/l" << sym << "../a.txt" << true;
        // From root/sub this leads to x beside the root, one level too high.
        QTest::newRow("symlink climbing two up from one below") << "sub/l" << sym << "../../x" << false;
        QTest::newRow("symlink to the root itself") << "sub/l" << sym << ".." << false;
        QTest::newRow("absolute symlink outside") << "l" << sym << "/etc/passwd" << false;
        // Read as text this is root/a.txt, yet it is refused: if a named part such as sub/x were
        // itself a link, the ".." after it would lead somewhere else.
        QTest::newRow("symlink climbing after descending") << "l" << sym << "sub/x/../../a.txt" << false;
        // Hard link targets count from the root, not from the entry's folder. That is why
        // "../a.txt" passes for the symlink in sub and fails for the hard link.
        QTest::newRow("hard link resolved against the root") << "sub/h" << hard << "a.txt" << true;
        QTest::newRow("hard link outside") << "sub/h" << hard << "../a.txt" << false;
        QTest::newRow("absolute hard link outside") << "h" << hard << "/etc/passwd" << false;
        QTest::newRow("fifo") << "p" << int(Entry::Kind::Fifo) << "" << false;
    }
    void writeFileRootCheck()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, link);
        QFETCH(bool, accepted);
        QTemporaryDir work;
        // The canonical path has links in the temporary folder's own path resolved, so root is
        // spelled as the file system resolves it.
        const QString root = QDir(work.path()).canonicalPath() + "/root";
        QVERIFY(QDir().mkpath(root + "/sub"));
        // The file has to be there before the entry is written, since a hard link needs an
        // existing target.
        QFile a(root + "/a.txt");
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("content");
        a.close();

        Entry entry{name, {}, Entry::Kind(kind), link};
        const QString archive = work.filePath("one.tar");
        QVERIFY(ArchiveFixture::write(archive, {entry}, "pax"));
        ArchiveReader reader(archive);
        auto file = reader.goToFile(name);
        QVERIFY(file);
        const auto disk = OvxZip::ArchiveWriter::createDiskWriter();
        if (!accepted)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to write header to entry:"));
        QCOMPARE(file->writeFile(disk.get(), root + '/' + name, QDir(root), false), accepted);
        // exists() follows links and is false for a dangling one, hence the second question. A
        // refused entry must leave neither behind.
        QCOMPARE(QFileInfo(root + '/' + name).exists() || QFileInfo(root + '/' + name).isSymLink(), accepted);
        // The entry carries no data of its own, so 7 bytes, the length of "content", prove that
        // the link reaches a.txt.
        if (kind == int(Entry::Kind::Hardlink) && accepted)
            QCOMPARE(QFileInfo(root + '/' + name).size(), qint64(7));
    }

private:
    // Optional, so that init() can begin the permission and cleanup() end it for each test; a
    // plain member would hold it for the object's whole life.
    std::optional<MainThreadCheck::AllowedHere> m_readersRunHere;
};

QUILL_TEST(ArchiveReaderTest)
#include "ArchiveReaderTest.moc"
