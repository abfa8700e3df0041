/*
 * Moves an entry between two file systems with OldFilesAside::moveEntry, where a rename cannot
 * work and a copy must do. The fault handler is called at the moment the copy should reach the
 * disk; it notes the state of both sides, and its answer decides the outcome. True must leave just
 * the copy, false just the original.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "UpdateFaultScope.h"
#include "instances/OldFilesAside.h"
#include "util/MainThreadCheck.h"

// An old file set aside where no rename reaches is copied: its original goes only once the copy is on disk.
class OldFilesAsideTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void acrossFileSystemsTheOriginalGoesOnlyOnceItsCopyIsOnDisk_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("a file") << false << true;
        QTest::newRow("a link") << true << true;
        QTest::newRow("a file whose copy cannot be put on disk") << false << false;
    }
    void acrossFileSystemsTheOriginalGoesOnlyOnceItsCopyIsOnDisk()
    {
        QFETCH(bool, link);
        QFETCH(bool, onDisk);
        QTemporaryDir instance;
        QTemporaryDir aside(QStringLiteral("/dev/shm/quill-aside-XXXXXX"));
        // On one file system a rename would succeed, and the step this test watches would not be
        // reached.
        if (!aside.isValid() || QStorageInfo(aside.path()) == QStorageInfo(instance.path()))
            QSKIP("needs /dev/shm on another file system than the temporary folder");
        const QString original = instance.filePath("mods/old.jar");
        const QString copy = aside.filePath("0");
        if (link) {
            QVERIFY(QDir().mkpath(instance.filePath("mods")));
            // The target does not exist, so the link dangles: exists() follows links and says
            // false for it, which is why the checks ask isSymLink() too.
            QVERIFY(QFile::link("elsewhere.jar", original));
        } else {
            writeFile(original, "the old version's jar");
        }

        int asked = 0;
        bool originalStoodWhenAsked = false;
        bool copyWholeWhenAsked = false;
        const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString& to) {
            if (step != UpdateFaults::Step::CopyOnDisk)
                return true;
            ++asked;
            const QFileInfo copied(to);
            originalStoodWhenAsked =
                from == original && (link ? QFileInfo(original).isSymLink() : QFileInfo(original).isFile());
            // symLinkTarget() gives an absolute path, resolved against the copy's own folder, so
            // only the end of it can be compared.
            copyWholeWhenAsked = to == copy && (link ? copied.symLinkTarget().endsWith("/elsewhere.jar")
                                                     : readFile(to) == "the old version's jar");
            return onDisk;
        });
        // An announced message that does not come fails the test, so the error must really be
        // logged.
        if (!onDisk)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not put the copy of"));
        QCOMPARE(OldFilesAside::moveEntry(original, copy), onDisk);
        QCOMPARE(asked, 1);
        QVERIFY(originalStoodWhenAsked);
        QVERIFY(copyWholeWhenAsked);
        // A copy that is not on disk goes, and the original stays.
        QCOMPARE(QFileInfo(original).isSymLink() || QFileInfo::exists(original), !onDisk);
        QCOMPARE(QFileInfo(copy).isSymLink() || QFileInfo::exists(copy), onDisk);
    }
};

QUILL_TEST(OldFilesAsideTest)
#include "OldFilesAsideTest.moc"
