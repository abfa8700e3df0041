/*
 * Checks how file system names map to types, what each type can do, and how a path leads to its
 * volume. The tables set two look-ups side by side: a fuzzy one that finds a known name inside the
 * text, and an exact one that accepts only listed names. The later tests ask the real machine,
 * through a temporary folder and /dev/shm, and skip where the two do not give the needed setup.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "filesystem/FilesystemType.h"
#include "util/MainThreadCheck.h"

using FS::FilesystemType;
// Lets the enum be used as a column type in the data tables, since QTest stores their values by
// meta type.
Q_DECLARE_METATYPE(FS::FilesystemType)

class FilesystemTypeTest : public QObject
{
    Q_OBJECT
    // The look-ups under test, called directly.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    // The type travels as an int so that the rows can also hold 42 and -1, which match no entry.
    // Both must give "UNKNOWN" instead of reading past the table.
    void displayNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("ext 2/3/4 shows its first name") << int(FilesystemType::EXT_2_3_4) << "EXT2/3/4";
        QTest::newRow("old ext 2") << int(FilesystemType::EXT_2_OLD) << "EXT_2_OLD";
        QTest::newRow("btrfs") << int(FilesystemType::BTRFS) << "BTRFS";
        QTest::newRow("value past the table") << 42 << "UNKNOWN";
        QTest::newRow("negative value") << -1 << "UNKNOWN";
    }
    void displayNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(FS::getFilesystemTypeName(static_cast<FilesystemType>(type)), name);
    }

    // The match ignores case and takes the first known name found in the text, so the order of the
    // table decides: "ext4" contains EXT and stops there, and "hfsplus" stops at HFS.
    void fuzzyMatching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<FilesystemType>("type");
        QTest::newRow("NTFS") << "NTFS" << FilesystemType::NTFS;
        QTest::newRow("FAT32") << "FAT32" << FilesystemType::FAT;
        // "exFAT", "vfat" and "FAT32" all contain FAT and end up as one type.
        QTest::newRow("exFAT") << "exFAT" << FilesystemType::FAT;
        QTest::newRow("vfat") << "vfat" << FilesystemType::FAT;
        QTest::newRow("ReFS") << "ReFS" << FilesystemType::REFS;
        QTest::newRow("ext4 stops at the plain EXT entry") << "ext4" << FilesystemType::EXT;
        QTest::newRow("display name of ext 2/3/4") << "EXT2/3/4" << FilesystemType::EXT;
        QTest::newRow("apfs") << "apfs" << FilesystemType::APFS;
        QTest::newRow("hfsplus stops at HFS") << "hfsplus" << FilesystemType::HFS;
        QTest::newRow("btrfs") << "btrfs" << FilesystemType::BTRFS;
        QTest::newRow("xfs") << "xfs" << FilesystemType::XFS;
        QTest::newRow("nfs4") << "nfs4" << FilesystemType::NFS;
        QTest::newRow("bcachefs") << "bcachefs" << FilesystemType::BCACHEFS;
        QTest::newRow("tmpfs is none of them") << "tmpfs" << FilesystemType::UNKNOWN;
        QTest::newRow("UDF") << "UDF" << FilesystemType::UNKNOWN;
        QTest::newRow("empty") << "" << FilesystemType::UNKNOWN;
    }
    void fuzzyMatching()
    {
        QFETCH(QString, text);
        QFETCH(FilesystemType, type);
        QCOMPARE(FS::getFilesystemTypeFuzzy(text), type);
    }

    // Same kind of text, other answers: "ext4" is a listed alias and gives EXT_2_3_4 where the
    // fuzzy look-up gives EXT, and "fat32" gives UNKNOWN where the fuzzy one gives FAT. Case is
    // ignored here too.
    void exactMatching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<FilesystemType>("type");
        QTest::newRow("ext4 is an alias of ext 2/3/4") << "ext4" << FilesystemType::EXT_2_3_4;
        QTest::newRow("ext2_old") << "ext2_old" << FilesystemType::EXT_2_OLD;
        QTest::newRow("Btrfs in mixed case") << "Btrfs" << FilesystemType::BTRFS;
        QTest::newRow("fat32 is no listed name") << "fat32" << FilesystemType::UNKNOWN;
        QTest::newRow("empty") << "" << FilesystemType::UNKNOWN;
    }
    void exactMatching()
    {
        QFETCH(QString, text);
        QFETCH(FilesystemType, type);
        QCOMPARE(FS::getFilesystemType(text), type);
    }

    // The two questions treat the unknown differently. Linking is assumed to work unless the type
    // is known not to allow it, as with FAT, while cloning needs a type known to support it.
    void capabilitiesPerType()
    {
        QVERIFY(!FS::canCloneOnFS(FilesystemType::NTFS));
        QVERIFY(!FS::canCloneOnFS(FilesystemType::EXT_2_3_4));
        QVERIFY(FS::canCloneOnFS(FilesystemType::REFS));
        QVERIFY(FS::canCloneOnFS(FilesystemType::BTRFS));
        QVERIFY(FS::canCloneOnFS(FilesystemType::XFS));
        QVERIFY(!FS::canLinkOnFS(FilesystemType::FAT));
        QVERIFY(FS::canLinkOnFS(FilesystemType::NTFS));
        QVERIFY(FS::canLinkOnFS(FilesystemType::UNKNOWN));

        FS::FilesystemInfo fat;
        // "FAT32" becomes FAT, and the overloads taking a FilesystemInfo judge by that type.
        fat.fsType = FS::getFilesystemTypeFuzzy("FAT32");
        QVERIFY(!FS::canLinkOnFS(fat));
        QVERIFY(!FS::canCloneOnFS(fat));
    }

    void nearestExistentAncestor()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(FS::nearestExistentAncestor(dir.path()), dir.path());
        // None of c.txt, b and a exists, so the search climbs three levels to the temporary
        // folder. A path that exists is returned as it is.
        QCOMPARE(FS::nearestExistentAncestor(dir.filePath("a/b/c.txt")), dir.path());

        // A relative path is resolved against the current folder, and the answer is absolute. The
        // old folder is restored before the comparison, which would return early on failure.
        const QString oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString relative = FS::nearestExistentAncestor("missing/deeper");
        QDir::setCurrent(oldCwd);
        QCOMPARE(relative, dir.path());
    }

    void statFsOfMissingPathReportsTheAncestorsVolume()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const FS::FilesystemInfo existing = FS::statFS(dir.path());
        // A path yet to be created is answered for the volume it would land on, so callers can ask
        // before making it.
        const FS::FilesystemInfo missing = FS::statFS(dir.filePath("not/yet/there"));
        QVERIFY(!existing.rootPath.isEmpty());
        QCOMPARE(missing.rootPath, existing.rootPath);
        QCOMPARE(missing.fsTypeName, existing.fsTypeName);
        // The type is derived from the reported name by the fuzzy look-up, not by the exact one.
        QCOMPARE(missing.fsType, FS::getFilesystemTypeFuzzy(existing.fsTypeName));
        QVERIFY(existing.bytesTotal > 0);
    }

    void tmpfsHasNoCloneCapability()
    {
        // What follows holds only for a tmpfs mount, and a machine may have something else there.
        if (FS::statFS("/dev/shm").fsTypeName != "tmpfs")
            QSKIP("/dev/shm is not a tmpfs mount on this machine");
        const FS::FilesystemInfo info = FS::statFS("/dev/shm/quill-not-there/file");
        QCOMPARE(info.fsTypeName, QString("tmpfs"));
        // tmpfs is in no table, so its type is UNKNOWN although its name is known. Hence cloning
        // is refused and linking allowed.
        QCOMPARE(info.fsType, FilesystemType::UNKNOWN);
        QCOMPARE(info.rootPath, QString("/dev/shm"));
        QVERIFY(!FS::canCloneOnFS(info));
        QVERIFY(!FS::canCloneOnFS("/dev/shm"));
        QVERIFY(FS::canLinkOnFS("/dev/shm"));
    }

    void cloningAcrossVolumesIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Equal roots mean one volume, which leaves nothing to test.
        if (FS::statFS(dir.path()).rootPath == FS::statFS("/dev/shm").rootPath)
            QSKIP("the temporary folder and /dev/shm share one volume here");
        // A clone shares data blocks and so cannot leave its volume, while a symbolic link may
        // point anywhere.
        QVERIFY(!FS::canClone(dir.path(), "/dev/shm"));
        QVERIFY(FS::canLink(dir.path(), "/dev/shm"));
    }
};

QUILL_TEST(FilesystemTypeTest)
#include "FilesystemTypeTest.moc"
#include "util/MainThreadCheck.h"
