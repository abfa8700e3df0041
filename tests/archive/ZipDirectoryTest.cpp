/*
 * Builds small archives with the fixture, alters their bytes through changed(), and checks what
 * OvxZip::countZipFiles and OvxZip::zipEntrySpans answer for the result. Both tests are table
 * driven: a row names the Change, the altered bytes go to a second file, and that file is what the
 * reader under test opens. An empty optional means the archive must be walked instead, which is a
 * different answer from zero files. The rows share one temporary folder, so file names are built
 * from the row's tag.
 */
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "ArchiveFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/ZipDirectory.h"

using ArchiveFixture::Entry;

// Lets a test table column carry the entry list, both in addColumn and in QFETCH.
Q_DECLARE_METATYPE(QList<Entry>)

namespace {
// What a zip's bytes may have been through before they reach the counter.
enum class Change { None, Comment, Stub, Truncated, OversizedDirectory, SecondEnd };

// Takes the zip by value and returns the altered copy. The offsets are counted back from the end,
// so the input must end in an end record without a comment, 22 bytes long.
QByteArray changed(QByteArray zip, Change change)
{
    constexpr int endSize = 22;
    switch (change) {
        case Change::None:
            break;
        case Change::Comment: {
            const QByteArray comment = "made by hand";
            // The last two bytes of the end record hold the comment length, low byte first. The
            // text has 12 characters, so setting the low byte to 12 is enough while the high byte
            // stays 0.
            zip[zip.size() - 2] = char(comment.size());
            zip += comment;
            break;
        }
        case Change::Stub:
            // The offsets stored inside the zip are left as they were, so each is now 4096 too
            // small for the new file. A reader has to work out the shift itself.
            zip.prepend(QByteArray(4096, 'S'));
            break;
        case Change::SecondEnd: {
            // A comment that holds a copy of the end record, for the same directory.
            const QByteArray end = zip.right(endSize);
            // The copy in `end` must be taken before this cut. The two length bytes are replaced
            // by 22 and 0, and the copy follows as the comment, so the file grows by 22 bytes and
            // both records are complete up to the end of the file.
            zip.chop(2);
            zip += char(endSize) + QByteArray(1, '\0') + end;
            break;
        }
        case Change::Truncated:
            // Removes 11 of the 22 bytes: the record's signature is still there, but its later
            // fields are gone.
            zip.chop(endSize / 2);
            break;
        case Change::OversizedDirectory: {
            // The directory claims to reach before the start of the file.
            const qsizetype sizeField = zip.size() - endSize + 12;
            // The directory size is a four-byte little-endian field at offset 12 of the end
            // record. Its top byte becomes 0x7f, so the size is at least 0x7f000000, about 2 GB,
            // far more than the file holds.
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
        // The enum travels as an int and is cast back in the test, so it needs no metatype
        // declaration of its own.
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("expected");  // -1: the counter leaves it to a walk

        // Six entries of which three are regular files; the empty c.txt counts as well.
        const QList<Entry> mixed{ArchiveFixture::folder("pack/"),
                                 ArchiveFixture::file("pack/a.txt", "a"),
                                 ArchiveFixture::folder("pack/sub/"),
                                 ArchiveFixture::file("pack/sub/b.txt", "bb"),
                                 ArchiveFixture::symlink("pack/link", "a.txt"),
                                 ArchiveFixture::file("c.txt", "")};
        QTest::newRow("files counted, folders and links not") << mixed << "zip" << int(Change::None) << 3;
        QTest::newRow("comment after the end record") << mixed << "zip" << int(Change::Comment) << 3;
        QTest::newRow("program in front of the archive") << mixed << "zip" << int(Change::Stub) << 3;
        // Zero is a real answer here: the optional must hold 0, not be empty.
        QTest::newRow("no entries") << QList<Entry>() << "zip" << int(Change::None) << 0;
        QTest::newRow("end record cut off") << mixed << "zip" << int(Change::Truncated) << -1;
        QTest::newRow("directory larger than the file") << mixed << "zip" << int(Change::OversizedDirectory) << -1;
        QTest::newRow("a second end record") << mixed << "zip" << int(Change::SecondEnd) << -1;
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
        // The altered bytes go to a new file with a neutral extension, so the name says nothing
        // about zip or tar.
        writeFile(archive, changed(readFile(made), Change(change)));

        const std::optional<qsizetype> counted = OvxZip::countZipFiles(archive);
        if (expected < 0)
            QVERIFY(!counted);
        else
            QCOMPARE(counted, std::optional<qsizetype>(expected));
    }

    // Each offset points at a local header, in the order of the file, wherever the archive starts; an entry that
    // cannot be read front to back from there leaves the archive to a walk from its directory.
    void entryOffsetsPointAtLocalHeaders_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("flags");  // or-ed into the first directory record's flags
        QTest::addColumn<bool>("found");
        QTest::newRow("plain") << int(Change::None) << 0 << true;
        QTest::newRow("comment after the end record") << int(Change::Comment) << 0 << true;
        QTest::newRow("program in front of the archive") << int(Change::Stub) << 0 << true;
        QTest::newRow("end record cut off") << int(Change::Truncated) << 0 << false;
        QTest::newRow("a second end record") << int(Change::SecondEnd) << 0 << false;
        QTest::newRow("an encrypted entry") << int(Change::None) << 0x1 << false;
        QTest::newRow("a stored entry whose sizes follow its data") << int(Change::None) << 0x8 << false;
    }
    void entryOffsetsPointAtLocalHeaders()
    {
        QFETCH(int, change);
        QFETCH(int, flags);
        QFETCH(bool, found);
        const QList<Entry> entries{ArchiveFixture::folder("pack/"), ArchiveFixture::file("pack/a.txt", "a"),
                                   ArchiveFixture::file("pack/b.txt", QByteArray(70000, 'b')),
                                   ArchiveFixture::file("c.txt", "")};
        const QString made = m_dir.filePath(QString(QTest::currentDataTag()) + ".made");
        QVERIFY(ArchiveFixture::write(made, entries));
        QByteArray bytes = changed(readFile(made), Change(change));
        // Only the directory record is edited; the local header of the same entry keeps its old
        // flags and method.
        if (flags != 0) {
            // The fixture stores empty and folder entries; the first record is the folder's.
            const qsizetype record = bytes.indexOf(QByteArray("PK\x01\x02", 4));
            // Local headers come before the directory, so a found record cannot be at 0, and -1
            // for not found fails too.
            QVERIFY(record > 0);
            // In a directory record the flags start at offset 8 and the method at offset 10. Bit
            // 0x1 marks encryption, and 0x8 says the sizes come after the data. Method 0 matters
            // for 0x8: stored data has no end mark of its own, whereas a deflate stream does.
            bytes[record + 8] = char(bytes[record + 8] | flags);
            bytes[record + 10] = 0;  // stored
            bytes[record + 11] = 0;
        }
        const QString archive = m_dir.filePath(QString(QTest::currentDataTag()) + ".zip");
        writeFile(archive, bytes);

        const std::optional<std::vector<OvxZip::ZipEntrySpan>> spans = OvxZip::zipEntrySpans(archive);
        // Compared before the optional is dereferenced; a mismatch leaves the test here.
        QCOMPARE(spans.has_value(), found);
        if (!found)
            return;
        // Spans cover folders too, so all four entries are expected, unlike in the file count.
        QCOMPARE(spans->size(), size_t(entries.size()));
        qint64 dataEnd = 0;
        for (const OvxZip::ZipEntrySpan& span : *spans) {
            // In file order, each after the data of the one before.
            QVERIFY(span.offset >= dataEnd);
            QCOMPARE(bytes.mid(span.offset, 4), QByteArray("PK\x03\x04", 4));
            // Name and extra lengths are read from the local header itself, since its extra field
            // may differ from the one in the directory. With a 10-byte name, no extra field and 1
            // byte of data at offset 0, the data ends at 30 + 10 + 0 + 1 = 41. The next offset may
            // be larger, as bytes can lie between entries.
            const auto le16 = [&bytes](qint64 at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
            dataEnd = span.offset + 30 + le16(span.offset + 26) + le16(span.offset + 28) + span.compressedSize;
        }
    }

    // A file that cannot be opened gives an empty optional rather than a count of 0.
    void missingFileCountsNothing() { QVERIFY(!OvxZip::countZipFiles(m_dir.filePath("missing.zip"))); }
};

QUILL_TEST(ZipDirectoryTest)
#include "ZipDirectoryTest.moc"
