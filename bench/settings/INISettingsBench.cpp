#include <QTemporaryDir>
#include <QTest>

#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"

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
        int round = 0;
        QBENCHMARK
        {
            ++round;
            QFile::remove(path);
            settings.suspendSave();
            for (int i = 0; i < 1000; ++i)
                settings.set(QString("Key%1").arg(i % 100), round * 1000 + i);
            QVERIFY(!QFile::exists(path));
            settings.resumeSave();
        }
        QVERIFY(QFile::exists(path));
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
