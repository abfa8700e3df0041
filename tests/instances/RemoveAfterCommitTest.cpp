#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/RemoveAfterCommit.h"
#include "util/MainThreadCheck.h"

// The player's downloads an install copied in go only once the committed instance holding the copies is on disk.
class RemoveAfterCommitTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void theOriginalsGoOnlyOnceTheCommitIsOnDisk_data()
    {
        QTest::addColumn<bool>("folderSyncs");
        QTest::newRow("on disk: they go") << true;
        QTest::newRow("not on disk: they stay") << false;
    }
    void theOriginalsGoOnlyOnceTheCommitIsOnDisk()
    {
        QFETCH(bool, folderSyncs);
        QTemporaryDir dir;
        const QStringList files{dir.filePath("Downloads/a.jar"), dir.filePath("Downloads/b.jar")};
        for (const QString& file : files)
            writeFile(file, "the player's download");
        const QString instances = dir.filePath("instances");
        QStringList asked;
        const auto syncFolder = [&](const QString& folder) {
            asked << QString("%1 with %2 originals")
                         .arg(folder)
                         .arg(QFileInfo::exists(files[0]) + QFileInfo::exists(files[1]));
            return folderSyncs;
        };

        RemoveAfterCommit::removeOnceOnDisk(instances, files, syncFolder);

        QCOMPARE(asked, QStringList{instances + " with 2 originals"});
        for (const QString& file : files)
            QCOMPARE(QFileInfo::exists(file), !folderSyncs);
    }
};

QUILL_TEST(RemoveAfterCommitTest)
#include "RemoveAfterCommitTest.moc"
