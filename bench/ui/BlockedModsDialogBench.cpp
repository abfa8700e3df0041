#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "modpacks/BenchProbes.h"
#include "settings/INISettingsObject.h"
#include "support/TurnUntil.h"
#include "ui/dialogs/BlockedModsDialog.h"

// The blocked files dialog over a downloads folder of 5,000 files, 20 of which are the pack's blocked files
// (half under their own names, half renamed so only their content tells), plus one dropped file. The baseline
// is one plain listing of the same folder in the same run. Targets: no event-loop stall of 100 ms or more, and
// hashers only for the files whose names match a record and for the dropped one.
namespace {
constexpr int g_files = 5000;
constexpr int g_blocked = 20;

int g_hashers = 0;
QtMessageHandler g_previousHandler = nullptr;

void countHashers(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith("[Blocked Mods Dialog] Creating Hash task for path:"))
        ++g_hashers;
    if (type != QtDebugMsg && g_previousHandler)
        g_previousHandler(type, context, message);
}

QString sha1Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}
}  // namespace

class BlockedModsDialogBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fiveThousandDownloads()
    {
        QTemporaryDir dir;
        const QString downloads = dir.filePath("Downloads");
        const QString central = dir.filePath("mods");
        QVERIFY(QDir().mkpath(downloads));
        QVERIFY(QDir().mkpath(central));
        QList<BlockedMod> mods;
        for (int i = 0; i < g_files; ++i) {
            const QByteArray bytes = QByteArray::number(i) + " of the downloads";
            const bool isBlocked = i < g_blocked;
            // The renamed half carries the names a browser gives a second download.
            const QString name =
                isBlocked && i % 2 ? QString("Blocked_%1 (1).jar").arg(i) : QString("file-%1.jar").arg(i);
            QFile file(downloads + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            if (isBlocked) {
                BlockedMod mod;
                mod.name = QString("file-%1.jar").arg(i);
                mod.hash = sha1Of(bytes);
                mod.websiteUrl = "https://www.curseforge.invalid/x";
                mod.targetFolder = "mods";
                mods << mod;
            }
        }
        const QString dropped = dir.filePath("elsewhere.bin");
        {
            QFile file(dropped);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("dropped");
        }
        BlockedMod droppedMod;
        droppedMod.name = "Dropped.jar";
        droppedMod.hash = sha1Of("dropped");
        mods << droppedMod;

        INISettingsObject settings(dir.filePath("launcher.cfg"));
        settings.registerSetting("DownloadsDir", downloads);
        settings.registerSetting("CentralModsDir", central);
        settings.registerSetting("DownloadsDirWatchRecursive", true);
        settings.registerSetting("MoveModsFromDownloadsDir", false);
        settings.registerSetting("NumberOfConcurrentTasks", 4);

        QElapsedTimer listing;
        listing.start();
        const qsizetype listed = QDir(downloads).entryInfoList(QDir::Files).size();
        const qint64 listingMs = listing.elapsed();
        QCOMPARE(listed, qsizetype(g_files));

        g_hashers = 0;
        g_previousHandler = qInstallMessageHandler(countHashers);
        QElapsedTimer timer;
        timer.start();
        PackStallProbe probe;
        BlockedModsDialog dialog(nullptr, &settings, "Blocked mods found", "text", mods, "sha1");
        dialog.show();
        // Waited for with the event loop turning: a sleep between passes would hold the pool's answers back.
        QVERIFY(turnUntil(
            [&] {
                return std::count_if(mods.cbegin(), mods.cend(), [](const BlockedMod& m) { return m.matched; }) ==
                       g_blocked / 2;
            },
            30000, 1));
        const qint64 scanMs = timer.elapsed();
        dialog.addDroppedFiles({QUrl::fromLocalFile(dropped)});
        QVERIFY(turnUntil([&] { return mods.last().matched; }, 30000, 1));
        const qint64 stall = probe.longestMs();
        qInstallMessageHandler(g_previousHandler);

        qInfo().noquote() << QString(
                                 "%1 files, %2 blocked: plain listing %3 ms, dialog found the named ones in %4 ms; "
                                 "%5 hashers; longest event-loop stall %6 ms")
                                 .arg(g_files)
                                 .arg(g_blocked)
                                 .arg(listingMs)
                                 .arg(scanMs)
                                 .arg(g_hashers)
                                 .arg(stall);
        // The renamed files are unknown by name: only the ten named ones and the dropped one are hashed.
        QCOMPARE(g_hashers, g_blocked / 2 + 1);
        QVERIFY2(stall < 100, "the event loop stalled for 100 ms or more");
    }
};

QTEST_MAIN(BlockedModsDialogBench)
#include "BlockedModsDialogBench.moc"
