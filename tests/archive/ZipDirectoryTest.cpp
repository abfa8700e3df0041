#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/ZipDirectory.h"

using ArchiveFixture::Entry;

Q_DECLARE_METATYPE(QList<Entry>)

namespace {
// What a zip's bytes may have been through before they reach the counter.
enum class Change { None, Comment, Stub, Truncated, OversizedDirectory };

QByteArray changed(QByteArray zip, Change change)
{
    constexpr int endSize = 22;
    switch (change) {
        case Change::None:
            break;
        case Change::Comment: {
            const QByteArray comment = "made by hand";
            zip[zip.size() - 2] = char(comment.size());
            zip += comment;
            break;
        }
        case Change::Stub:
            zip.prepend(QByteArray(4096, 'S'));
            break;
        case Change::Truncated:
            zip.chop(endSize / 2);
            break;
        case Change::OversizedDirectory: {
            // The directory claims to reach before the start of the file.
            const qsizetype sizeField = zip.size() - endSize + 12;
            zip[sizeField + 3] = char(0x7f);
            break;
        }
    }
    return zip;
}
}  // namespace

class ZipDirectoryTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void countsRegularFilesFromTheEnd_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("expected");  // -1: the counter leaves it to a walk

        const QList<Entry> mixed{ArchiveFixture::folder("pack/"),
                                 ArchiveFixture::file("pack/a.txt", "a"),
                                 ArchiveFixture::folder("pack/sub/"),
                                 ArchiveFixture::file("pack/sub/b.txt", "bb"),
                                 ArchiveFixture::symlink("pack/link", "a.txt"),
                                 ArchiveFixture::file("c.txt", "")};
        QTest::newRow("files counted, folders and links not") << mixed << "zip" << int(Change::None) << 3;
        QTest::newRow("comment after the end record") << mixed << "zip" << int(Change::Comment) << 3;
        QTest::newRow("program in front of the archive") << mixed << "zip" << int(Change::Stub) << 3;
        QTest::newRow("no entries") << QList<Entry>() << "zip" << int(Change::None) << 0;
        QTest::newRow("end record cut off") << mixed << "zip" << int(Change::Truncated) << -1;
        QTest::newRow("directory larger than the file") << mixed << "zip" << int(Change::OversizedDirectory) << -1;
        QTest::newRow("tar archive") << mixed << "pax" << int(Change::None) << -1;
    }
    void countsRegularFilesFromTheEnd()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, format);
        QFETCH(int, change);
        QFETCH(int, expected);
        const QString made = m_dir.filePath(QString(QTest::currentDataTag()) + ".made");
        QVERIFY(ArchiveFixture::write(made, entries, format));
        const QString archive = m_dir.filePath(QString(QTest::currentDataTag()) + ".archive");
        writeFile(archive, changed(readFile(made), Change(change)));

        const std::optional<qsizetype> counted = OvxZip::countZipFiles(archive);
        if (expected < 0)
            QVERIFY(!counted);
        else
            QCOMPARE(counted, std::optional<qsizetype>(expected));
    }

    void missingFileCountsNothing() { QVERIFY(!OvxZip::countZipFiles(m_dir.filePath("missing.zip"))); }
};

QUILL_TEST(ZipDirectoryTest)
#include "ZipDirectoryTest.moc"
