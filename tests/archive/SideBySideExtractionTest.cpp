#include <QDirIterator>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "ArchiveFixture.h"
#include "TestRegistry.h"
#include "archive/OvxZip.h"
#include "util/MainThreadCheck.h"

using ArchiveFixture::Entry;
using OvxZip::ArchiveReader;

Q_DECLARE_METATYPE(QList<Entry>)

namespace {
// Every path below `root`, with a file's content, permissions and time, and a folder's permissions and whether its
// time is the archive's (as its entry set it) or that of the last file made in it.
QMap<QString, QByteArray> tree(const QString& root, bool folderTimes = true)
{
    QMap<QString, QByteArray> state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray facts = QByteArray::number(uint(info.permissions()), 16);
        const qint64 time = info.lastModified().toSecsSinceEpoch();
        if (info.isFile())
            facts += ' ' + QByteArray::number(time);
        else if (folderTimes && time == ArchiveFixture::g_entryTime)
            facts += " archived";
        if (info.isFile()) {
            QFile file(path);
            facts += ' ' + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
        state.insert(QDir(root).relativeFilePath(path), facts);
    }
    return state;
}

// Many small files in nested folders, with folder entries, empty files, executables and a few larger files.
QList<Entry> packEntries(const QString& top = "pack/")
{
    QList<Entry> entries{ArchiveFixture::folder(top + "config/")};
    for (int i = 0; i < 120; ++i) {
        const QString folder = QString("%1mods/part%2/").arg(top).arg(i % 7);
        Entry entry = ArchiveFixture::file(
            folder + QString("file%1.bin").arg(i),
            i % 10 == 0 ? QByteArray(200 * 1024 + i, char('a' + i % 26)) : QByteArray::number(i).repeated(i % 5));
        if (i % 9 == 0)
            entry.perm = 0755;
        entries << entry;
    }
    entries << ArchiveFixture::folder(top + "mods/") << ArchiveFixture::file(top + "config/last.cfg", "last");
    return entries;
}

// The zip with the central directory record of `dropped` taken out, as if that entry had been deleted in
// place: its local header and data stay between the others.
QByteArray withoutDirectoryRecord(QByteArray zip, const QString& dropped)
{
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const auto le16 = [&zip](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    const auto le32 = [&zip](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    const qsizetype directory = le32(end + 16);
    qsizetype at = directory;
    for (quint16 i = 0; i < le16(end + 10); ++i) {
        const qsizetype size = 46 + le16(at + 28) + le16(at + 30) + le16(at + 32);
        if (zip.mid(at + 46, le16(at + 28)) == dropped.toUtf8()) {
            zip.remove(at, size);
            const qsizetype newEnd = end - size;
            qToLittleEndian<quint16>(le16(newEnd + 8) - 1, zip.data() + newEnd + 8);
            qToLittleEndian<quint16>(le16(newEnd + 10) - 1, zip.data() + newEnd + 10);
            qToLittleEndian<quint32>(le32(newEnd + 12) - quint32(size), zip.data() + newEnd + 12);
            return zip;
        }
        at += size;
    }
    return {};
}
}  // namespace

class SideBySideExtractionTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;
    QTemporaryDir m_dir;

    QString makeZip(const QString& name, const QList<Entry>& entries)
    {
        const QString path = m_dir.filePath(name);
        if (!ArchiveFixture::write(path, entries))
            qFatal("fixture %s not written", qPrintable(name));
        return path;
    }

    // Extracts with as many threads as there are, or with one.
    OvxZip::ExtractionOutcome extract(const QString& zip,
                                      const QString& target,
                                      bool sideBySide,
                                      const QString& prefix = QString(),
                                      OvxZip::ExtractionHooks hooks = {})
    {
        hooks.bytesPerThread = sideBySide ? 1 : 0;
        ArchiveReader reader(zip);
        return OvxZip::extractEntries(reader, prefix, target, hooks);
    }

    void compareWays(const QString& zip, const QString& prefix, bool expectSideBySide)
    {
        const QString one = m_dir.filePath(QString("one-") + QTest::currentDataTag());
        const QString many = m_dir.filePath(QString("many-") + QTest::currentDataTag());
        OvxZip::ExtractionHooks hooks;
        hooks.refuseLinks = true;
        OvxZip::ExtractionOutcome alone = extract(zip, one, false, prefix, hooks);
        OvxZip::ExtractionOutcome together = extract(zip, many, true, prefix, hooks);
        QCOMPARE(alone.writers, 1);
        if (expectSideBySide)
            QVERIFY2(together.writers > 1, qPrintable(QString::number(together.writers)));
        else
            QCOMPARE(together.writers, 1);
        QCOMPARE(together.error.replace(many, "<target>"), alone.error.replace(one, "<target>"));
        QCOMPARE(together.regularFiles, alone.regularFiles);
        QCOMPARE(together.bytesWritten, alone.bytesWritten);
        QStringList written = together.written;
        written.replaceInStrings(many, one);
        QCOMPARE(written, alone.written);
        // Folders that a side-by-side start made stay when one thread takes the archive again, which then finds
        // them made and leaves their times.
        QCOMPARE(tree(many, expectSideBySide), tree(one, expectSideBySide));
    }

private Q_SLOTS:
    // Both ways leave the same files, permissions and times, answer the same, and list what they wrote in the
    // archive's order; what needs the entries' order is left to one thread.
    void bothWaysWriteTheSame_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("a pack") << packEntries() << QString() << true;
        QTest::newRow("below a prefix") << packEntries("outer/pack/") + packEntries("other/") << "outer/" << true;
        QList<Entry> closedFolder = packEntries();
        closedFolder[0].perm = 0700;
        QTest::newRow("a folder entry of its own permissions") << closedFolder << QString() << true;
        QList<Entry> folderLast = packEntries();
        Entry late = ArchiveFixture::folder("pack/mods/part2/");
        late.perm = 0700;
        folderLast.insert(folderLast.size() - 2, late);
        QTest::newRow("a folder entry after its files") << folderLast << QString() << true;
        // One thread sets its time at its entry, and the later files move it again.
        QList<Entry> folderBetween = packEntries();
        folderBetween.insert(60, late);
        QTest::newRow("a folder entry between files in it") << folderBetween << QString() << false;
        QTest::newRow("a name twice") << packEntries() + QList{ArchiveFixture::file("pack/config/last.cfg", "later")}
                                      << QString() << false;
        QTest::newRow("a file where a folder is needed")
            << packEntries() + QList{ArchiveFixture::file("pack/mods", "file")} << QString() << false;
        QTest::newRow("an entry leaving the target")
            << packEntries() + QList{ArchiveFixture::file("../outside.txt", "x")} << QString() << false;
        QTest::newRow("a link") << packEntries() + QList{ArchiveFixture::symlink("pack/link", "config")} << QString()
                                << false;
    }
    void bothWaysWriteTheSame()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, prefix);
        QFETCH(bool, sideBySide);
        compareWays(makeZip(QString("ways-%1.zip").arg(QTest::currentDataTag()), entries), prefix, sideBySide);
    }

    // Archives changed after they were made. Read from its first local header, a run meets what the directory does
    // not list; whatever the runs make of them, both ways leave the same.
    void doctoredArchivesWriteTheSame_data()
    {
        QTest::addColumn<QString>("doctoring");
        QTest::addColumn<bool>("sideBySide");
        // Every entry moves, and the directory's offsets still find them.
        QTest::newRow("a stub in front") << "stub" << true;
        // As if deleted in place: its local header and data stay between the others.
        QTest::newRow("an entry the directory leaves out") << "left out" << false;
        // Met first, each carries the name of the entry listed next.
        QTest::newRow("unlisted entries of the next one's name") << "hidden twin" << false;
        // Readers that look for the end from either side would take different directories.
        QTest::newRow("a second end record") << "second end" << false;
        // Read front to back, a stored entry whose local header says it holds nothing ends before its data.
        QTest::newRow("a stored entry its local header calls empty") << "emptied" << false;
    }
    void doctoredArchivesWriteTheSame()
    {
        QFETCH(QString, doctoring);
        QFETCH(bool, sideBySide);
        QList<Entry> entries = packEntries();
        if (doctoring == "hidden twin") {
            // Before every tenth file, so that some run meets one inside it however the runs are cut.
            QList<Entry> twinned;
            for (const Entry& entry : entries) {
                if (entry.name.endsWith("1.bin"))
                    twinned << ArchiveFixture::file(entry.name, "hidden");
                twinned << entry;
            }
            entries = twinned;
        }
        QString madePath = m_dir.filePath(QString("doctored-%1.zip").arg(QTest::currentDataTag()));
        if (doctoring == "emptied") {
            QList<Entry> files;
            for (const Entry& entry : entries)
                if (entry.kind == Entry::Kind::File)
                    files << entry;
            QVERIFY(ArchiveFixture::writeDeclaringZip(madePath, files, {}));
        } else {
            madePath = makeZip(QString("doctored-%1.zip").arg(QTest::currentDataTag()), entries);
        }
        QFile made(madePath);
        QVERIFY(made.open(QIODevice::ReadOnly));
        QByteArray zip = made.readAll();
        made.close();
        if (doctoring == "stub") {
            zip.prepend(QByteArray(4096, '\x7f'));
        } else if (doctoring == "left out") {
            zip = withoutDirectoryRecord(zip, "pack/mods/part3/file10.bin");
        } else if (doctoring == "hidden twin") {
            for (const Entry& entry : packEntries())
                if (entry.name.endsWith("1.bin"))
                    zip = withoutDirectoryRecord(zip, entry.name);
        } else if (doctoring == "emptied") {
            // Its sizes, "4444", in its local header only (the name's first mention in the file).
            const qsizetype header = zip.indexOf("pack/mods/part4/file4.bin") - 30;
            QVERIFY(header > 0 && zip.mid(header, 4) == QByteArray("PK\x03\x04", 4));
            QVERIFY(qFromLittleEndian<quint32>(zip.constData() + header + 22) == 4);
            zip.replace(header + 18, 8, QByteArray(8, '\0'));
        } else {
            // The comment holds another end record, for a directory as long as the real one.
            const QByteArray end = zip.right(22);
            zip.chop(2);
            zip += char(22) + QByteArray(1, '\0') + end;
        }
        QVERIFY(!zip.isEmpty());
        const QString doctored = m_dir.filePath(QString("doctored-%1.bin").arg(QTest::currentDataTag()));
        QFile out(doctored);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(zip) == zip.size());
        out.close();
        compareWays(doctored, QString(), sideBySide);
        if (doctoring == "hidden twin") {
            QFile listed(m_dir.filePath("many-unlisted entries of the next one's name/pack/mods/part4/file11.bin"));
            QVERIFY(listed.open(QIODevice::ReadOnly));
            QCOMPARE(listed.readAll(), QByteArray("11"));
        }
    }

    // Data that cannot be inflated fails the extraction at an entry already made, and that file goes too.
    void damagedDataLeavesNoPartOfItsFile_data()
    {
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("side by side") << true;
        QTest::newRow("one thread") << false;
    }
    void damagedDataLeavesNoPartOfItsFile()
    {
        QFETCH(bool, sideBySide);
        QFile made(makeZip(QString("damaged-%1.zip").arg(QTest::currentDataTag()), packEntries()));
        QVERIFY(made.open(QIODevice::ReadOnly));
        QByteArray zip = made.readAll();
        // The first large file, 200 KiB of one letter, deflated: its stream starts with a block of the reserved type.
        const qsizetype header = zip.indexOf("pack/mods/part0/file0.bin") - 30;
        QVERIFY(header > 0 && zip.mid(header, 4) == QByteArray("PK\x03\x04", 4));
        QCOMPARE(qFromLittleEndian<quint16>(zip.constData() + header + 8), quint16(8));
        const qsizetype data = header + 30 + qFromLittleEndian<quint16>(zip.constData() + header + 26) +
                               qFromLittleEndian<quint16>(zip.constData() + header + 28);
        zip[data] = char(0x07);
        const QString damaged = m_dir.filePath(QString("damaged-%1.bin").arg(QTest::currentDataTag()));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(zip) == zip.size());
        out.close();
        const QString target = m_dir.filePath(QString("damaged-") + QTest::currentDataTag());
        const OvxZip::ExtractionOutcome outcome = extract(damaged, target, sideBySide);
        QVERIFY(!outcome.error.isEmpty());
        QVERIFY(!QFileInfo::exists(target + "/pack/mods/part0/file0.bin"));
        QDirIterator files(target, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
    }

    // A stop from the hooks or the volume's free space ends every thread, and no file of the archive stays, not
    // even those after a folder entry, which is not removed.
    void aStopLeavesNothing_data()
    {
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("errorPart");
        // Between entries or inside one.
        QTest::newRow("cancelled") << true << true << QString();
        QTest::newRow("free space under the margin") << true << false << QString("Not enough free space");
        QTest::newRow("cancelled, one thread") << false << true << QString();
        QTest::newRow("free space under the margin, one thread") << false << false << QString("Not enough free space");
    }
    void aStopLeavesNothing()
    {
        QFETCH(bool, sideBySide);
        QFETCH(bool, cancel);
        QFETCH(QString, errorPart);
        const QString zip = makeZip(QString("stop-%1.zip").arg(QTest::currentDataTag()), packEntries());
        const QString target = m_dir.filePath(QString("stop-") + QTest::currentDataTag());
        OvxZip::ExtractionHooks hooks;
        std::atomic<int> asked = 0;
        // Well into the writes, past the side-by-side plan's questions (one per entry).
        if (cancel)
            hooks.cancelled = [&asked, last = sideBySide ? 250 : 100] { return ++asked > last; };
        else
            hooks.freeSpaceMargin = QStorageInfo(m_dir.path()).bytesTotal();
        const OvxZip::ExtractionOutcome outcome = extract(zip, target, sideBySide, QString(), hooks);
        QVERIFY2(!outcome.error.isEmpty() && outcome.error.contains(errorPart), qPrintable(outcome.error));
        QVERIFY(outcome.written.isEmpty());
        QCOMPARE(outcome.writers > 1, sideBySide);
        QDirIterator files(target, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
    }
};

QUILL_TEST(SideBySideExtractionTest)
#include "SideBySideExtractionTest.moc"
