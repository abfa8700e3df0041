#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QtConcurrent>
#include <algorithm>
#include <vector>

#include "platform/UserRuntimeFolder.h"
#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"
#include "support/InstanceConfigs.h"
#include "support/TurnUntil.h"

namespace {
// Instance settings files the way a long-time user has them (the shape the start-up benchmark writes).
QStringList makeInstanceConfigs(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = writeLongTimeInstanceConfig(QString("%1/instance-%2").arg(folder).arg(i), i);
        if (path.isEmpty())
            return {};
        paths << path;
    }
    return paths;
}

// How settings were read before: Qt's reader on a private copy in the runtime folder.
int keysThroughQSettingsCopy(const QString& path)
{
    QFile file(path);
    QTemporaryFile copy(Platform::userRuntimeFolder() + "/bench-ini-XXXXXX");
    if (!file.open(QIODevice::ReadOnly) || !copy.open())
        return -1;
    copy.write(file.readAll());
    copy.close();
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    int count = 0;
    for (const QString& key : settings.allKeys())
        count += settings.value(key).isValid() ? 1 : 0;
    return count;
}
}  // namespace

// Run with XDG_RUNTIME_DIR on a memory-backed folder, as on a desktop session, to see the cost of the save
// itself (one synced atomic write).
class INISettingsBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void thousandChangesInOneSuspension()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("instance.cfg");
        INISettingsObject settings(path);
        for (int i = 0; i < 100; ++i)
            settings.registerSetting(QString("Key%1").arg(i), 0);
        bool saved = false;
        connect(&settings, &INISettingsObject::fileSaved, this, [&saved](bool written) { saved = written; });
        // Timed to the save on disk: the write is handed to the pool at the resume. The last round's file goes
        // outside the clock, once its save has landed.
        std::vector<qint64> rounds;
        for (int round = 1; round <= 50; ++round) {
            QVERIFY(QFile::remove(path) || round == 1);
            saved = false;
            QElapsedTimer clock;
            clock.start();
            settings.suspendSave();
            for (int i = 0; i < 1000; ++i)
                settings.set(QString("Key%1").arg(i % 100), round * 1000 + i);
            QVERIFY(!QFile::exists(path));
            settings.resumeSave();
            QVERIFY(turnUntil([&saved] { return saved; }, 10000, 1));
            rounds.push_back(clock.nsecsElapsed());
            QVERIFY(QFile::exists(path));
        }
        std::sort(rounds.begin(), rounds.end());
        qInfo().noquote() << QString("1,000 changes in one suspension, saved on disk: median %1 ms of %2 rounds")
                                 .arg(rounds[rounds.size() / 2] / 1e6, 0, 'f', 2)
                                 .arg(rounds.size());
    }

    void saveOf120Keys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quillmere-launcher.cfg");
        INIFile ini;
        for (int i = 0; i < 120; ++i)
            ini.set(QString("SettingNumber%1").arg(i), QString("some value of setting %1; with, specials").arg(i));
        QBENCHMARK
        {
            QVERIFY(ini.saveFile(path));
        }
    }

    // 1,000 instance.cfg files read as the instance list reads them: all at once on the thread pool. Reading
    // the bytes alone is the floor; Qt's reader on a private copy is how it was done before.
    void loadOf1000InstanceConfigs_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("bytes only") << 0;
        QTest::newRow("INIFile") << 1;
        QTest::newRow("QSettings on a copy") << 2;
    }
    void loadOf1000InstanceConfigs()
    {
        QFETCH(int, way);
        QTemporaryDir dir;
        const QStringList paths = makeInstanceConfigs(dir.path(), 1000);
        QCOMPARE(paths.size(), 1000);
        const auto load = [way](const QString& path) {
            if (way == 0) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty() ? 1 : -1;
            }
            if (way == 1) {
                INIFile ini;
                return ini.loadFile(path) ? int(ini.size()) : -1;
            }
            return keysThroughQSettingsCopy(path);
        };
        QBENCHMARK
        {
            const QList<int> keys = QtConcurrent::blockingMapped<QList<int>>(paths, load);
            QVERIFY(!keys.contains(-1));
        }
    }

    void loadOf120Keys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quillmere-launcher.cfg");
        INIFile ini;
        for (int i = 0; i < 120; ++i)
            ini.set(QString("SettingNumber%1").arg(i), QString("some value of setting %1; with, specials").arg(i));
        QVERIFY(ini.saveFile(path));
        QBENCHMARK
        {
            INIFile loaded;
            QVERIFY(loaded.loadFile(path));
        }
    }
};

QTEST_GUILESS_MAIN(INISettingsBench)
#include "INISettingsBench.moc"
