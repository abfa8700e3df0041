/*
 * Builds zip archives in a temporary folder and checks them from two sides: with the standard
 * unzip and zipinfo programs, and by parsing them again with ArchiveReader. The larger tests take
 * the same path: fixtures go to disk, an ArchiveWriter is opened, filled and closed, and the
 * finished archive is read back. The tests share one QTemporaryDir, so each uses file names of its
 * own. Parsing happens while a MainThreadCheck::AllowedHere is alive.
 */
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"
#include "util/MainThreadCheck.h"

using OvxZip::ArchiveReader;
using OvxZip::ArchiveWriter;

namespace {
// Permissions are set after the content is written and the file closed, so a mode that withholds
// access cannot get in the way of the writing. With the default empty perms the file keeps the
// mode it was created with.
void writeBytes(const QString& path, const QByteArray& data, QFile::Permissions perms = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    if (perms)
        QVERIFY(f.setPermissions(perms));
}

// Waits up to ten seconds for the tool and returns its standard output alone. The output is
// decoded as UTF-8, which the search for é.txt in the zipinfo listing depends on.
QString runTool(const QString& tool, const QStringList& args, int* exitCode = nullptr)
{
    QProcess process;
    process.start(tool, args);
    process.waitForFinished(10000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct ZipEntryFacts
{
    QString name;
    bool isLink = false;
    QByteArray data;
};

// Entries are returned in the order parse() reports them and are not merged by name, so tests can
// check positions and duplicates.
QList<ZipEntryFacts> readBack(const QString& path)
{
    // The test reads what was written itself, on the test thread.
    const MainThreadCheck::AllowedHere allowed;
    QList<ZipEntryFacts> entries;
    ArchiveReader reader(path);
    reader.parse([&](ArchiveReader::File* f) {
        // An entry that is neither a file nor a folder is recorded as a link. Name and data are
        // taken here, while the callback holds the entry.
        entries.append({f->filename(), !f->isFile() && !f->isFolder(), f->readAll()});
        return true;
    });
    return entries;
}
}  // namespace

class ArchiveWriterTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void openWithoutPath()
    {
        ArchiveWriter writer{QString()};
        // The expected message has to be announced before the call that logs it; the test also
        // fails if the message does not come.
        QTest::ignoreMessage(QtCriticalMsg, "Archive m_filename not set.");
        QVERIFY(!writer.open());
        // Closing a writer whose open() failed still counts as success.
        QVERIFY(writer.close());
    }

    void zipPassesStandardTools()
    {
        if (QStandardPaths::findExecutable("unzip").isEmpty() || QStandardPaths::findExecutable("zipinfo").isEmpty())
            QSKIP("unzip/zipinfo not installed");
        const QString src = m_dir.filePath("src");
        QVERIFY(QDir().mkpath(src));
        writeBytes(src + "/run.sh", "#!/bin/sh\n",
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                       QFile::ReadOther | QFile::ExeOther);
        // A file with no permission bits at all must still unpack readable.
        writeBytes(src + "/locked.txt", "secret", QFile::Permissions(QFile::WriteOwner));
        writeBytes(src + "/empty.txt", "");

        const QString zip = m_dir.filePath("tools.zip");
        ArchiveWriter writer(zip);
        QVERIFY(writer.open());
        QVERIFY(writer.addFile(src + "/run.sh", QStringLiteral("bin/run.sh")));
        QVERIFY(writer.addFile(src + "/locked.txt", QStringLiteral("locked.txt")));
        QVERIFY(writer.addFile(src + "/empty.txt", QStringLiteral("empty.txt")));
        QVERIFY(writer.addFile("é.txt", QByteArray("accent")));
        // Empty content goes in by both routes: empty.txt from disk, blank.txt from memory.
        QVERIFY(writer.addFile("blank.txt", QByteArray()));
        QVERIFY(writer.close());
        // A second close() must succeed as well and leave the archive intact for the tools below.
        QVERIFY(writer.close());

        int code = -1;
        runTool("unzip", {"-t", zip}, &code);
        QCOMPARE(code, 0);
        const QString listing = runTool("zipinfo", {zip});
        QVERIFY2(listing.contains(QRegularExpression("-rwxr-xr-x .* bin/run\\.sh")), qPrintable(listing));
        QVERIFY2(listing.contains(QRegularExpression("-rw-r--r-- .* locked\\.txt")), qPrintable(listing));
        // An entry made from memory has no source file to take a mode from and is listed as 0644.
        QVERIFY2(listing.contains(QRegularExpression("-rw-r--r-- .* é\\.txt")), qPrintable(listing));
        const auto entries = readBack(zip);
        QCOMPARE(entries.size(), 5);
        // Index 3 is the fourth entry added, so this also checks that the order of adding is kept.
        QCOMPARE(entries.at(3).name, QString("é.txt"));
        QCOMPARE(entries.at(3).data, QByteArray("accent"));
        QCOMPARE(entries.at(4).data, QByteArray());
    }

    void symbolicLinks()
    {
        const QString src = m_dir.filePath("links");
        QVERIFY(QDir().mkpath(src));
        writeBytes(src + "/target.txt", "t");
        // The target is relative, so it is resolved from the folder of the link and not from the
        // working directory.
        QVERIFY(QFile::link("target.txt", src + "/link.txt"));
        QVERIFY(QFile::link("gone.txt", src + "/dangling.txt"));

        const QString zip = m_dir.filePath("links.zip");
        ArchiveWriter writer(zip);
        QVERIFY(writer.open());
        QVERIFY(writer.addFile(src + "/link.txt", QStringLiteral("link.txt")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^File does not exist: .*dangling"));
        QVERIFY(!writer.addFile(src + "/dangling.txt", QStringLiteral("dangling.txt")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to stat file: "));
        // A folder is refused too. Neither refusal may spoil the writer: close() succeeds
        // afterwards and link.txt can be found in the archive.
        QVERIFY(!writer.addFile(src, QStringLiteral("folder")));
        QVERIFY(writer.close());

        const MainThreadCheck::AllowedHere allowed;
        ArchiveReader reader(zip);
        auto file = reader.goToFile("link.txt");
        QVERIFY(file);
        QVERIFY(!file->isFile());
        QCOMPARE(file->readAll(), QByteArray());
    }

    void sameNameTwiceAndCopiedEntries()
    {
        const QString first = m_dir.filePath("first.zip");
        {
            ArchiveWriter writer(first);
            QVERIFY(writer.open());
            QVERIFY(writer.addFile("a.txt", QByteArray("one")));
            // There is no close() here: the end of this scope destroys the writer, and that must
            // complete the archive before readBack() opens it.
            QVERIFY(writer.addFile("a.txt", QByteArray("two")));
        }
        QCOMPARE(readBack(first).size(), 2);

        const QString copy = m_dir.filePath("copy.zip");
        ArchiveWriter writer(copy);
        QVERIFY(writer.open());
        ArchiveReader reader(first);
        {
            const MainThreadCheck::AllowedHere allowed;
            QVERIFY(reader.parse([&](ArchiveReader::File* f) { return writer.addFile(f); }));
        }
        QVERIFY(writer.close());
        const auto entries = readBack(copy);
        QCOMPARE(entries.size(), 2);
        // Looking at the second entry shows that each copy kept its own data, although both are
        // called a.txt.
        QCOMPARE(entries.at(1).data, QByteArray("two"));
    }
};

QUILL_TEST(ArchiveWriterTest)
#include "ArchiveWriterTest.moc"
