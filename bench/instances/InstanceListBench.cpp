/*
 * Writes 2,000 instance folders once, then measures three uses of the instance list over them: a
 * first load, a reload of an unchanged folder, and reading the rows as a view does. The cases
 * share the folder and the global settings prepared in initTestCase, but each builds its own list,
 * so none depends on another having run. Row counts are checked where loading is measured, so a
 * fast but incomplete load fails.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "InstancesLoadedHere.h"
#include "filesystem/PathUtils.h"
#include "instances/InstanceList.h"
#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"

namespace {
constexpr int benchInstanceCount = 2000;

// Registers launcher-wide settings with their defaults, grouped by value. This has to happen
// before a list is built on the object.
void registerBenchGlobals(SettingsObject* settings)
{
    for (const char* key :
         {"ShowGameTime", "RecordGameTime", "ShowConsoleOnError", "LogPrePostOutput", "ConsoleOverflowStop"})
        settings->registerSetting(key, true);
    for (const char* key : {"ShowConsole", "AutoCloseConsole"})
        settings->registerSetting(key, false);
    for (const char* key : {"PreLaunchCommand", "WrapperCommand", "PostExitCommand"})
        settings->registerSetting(key, "");
    settings->registerSetting("ConsoleMaxLines", 100000);
}

// Instance folders the way a long-time user has them: a dozen keys each, with uuid and play time.
void makeBenchInstances(const QString& folder)
{
    for (int i = 0; i < benchInstanceCount; ++i) {
        const QString root = FS::PathCombine(folder, QString("instance-%1").arg(i));
        QDir().mkpath(root);
        INIFile ini;
        ini.set("InstanceType", "OneSix");
        ini.set("name", QString("Instance number %1").arg(i));
        ini.set("iconKey", "grass");
        // The index as 32 hexadecimal digits padded with zeros, so each instance has its own: 255
        // becomes 30 zeros and "ff".
        ini.set("uuid", QString("%1").arg(i, 32, 16, QChar('0')));
        ini.set("totalTimePlayed", i * 60);
        ini.set("lastTimePlayed", 60);
        // The LL suffix keeps the sum in 64 bits; the value is far beyond a 32-bit integer.
        ini.set("lastLaunchTime", 1700000000000LL + i);
        // Commas, semicolons and equals signs have a meaning in INI files, so this value makes the
        // reader handle them inside text.
        ini.set("notes", "Some notes about this instance, with, commas; and = signs");
        ini.set("OverrideCommands", false);
        // True for 0, 3, 6 and so on, which is 667 of the 2,000 instances.
        ini.set("ManagedPack", i % 3 == 0);
        ini.set("ManagedPackName", QString("Pack %1").arg(i % 50));
        ini.set("JavaPath", "/usr/lib/jvm/java-17-openjdk-amd64/bin/java");
        ini.set("MaxMemAlloc", 4096);
        ini.saveFile(FS::PathCombine(root, "instance.cfg"));
    }
}
}  // namespace

class InstanceListBench : public QObject
{
    Q_OBJECT
private:
    // Declared before the settings object and so destroyed after it: the folder holding global.cfg
    // outlives its user.
    QTemporaryDir m_dir;
    std::unique_ptr<INISettingsObject> m_global;

private Q_SLOTS:
    void initTestCase()
    {
        m_global = std::make_unique<INISettingsObject>(m_dir.filePath("global.cfg"));
        registerBenchGlobals(m_global.get());
        makeBenchInstances(m_dir.filePath("instances"));
    }

    // The list is built inside the measured block, so each pass starts with nothing loaded and
    // also pays for construction and destruction.
    void loadTwoThousandInstances()
    {
        QBENCHMARK
        {
            InstanceList list(m_global.get(), m_dir.filePath("instances"));
            loadInstancesHere(list);
            QCOMPARE(list.count(), benchInstanceCount);
        }
    }

    void reloadWithNothingChanged()
    {
        InstanceList list(m_global.get(), m_dir.filePath("instances"));
        // The first load stays outside the measurement; the repeated ones find the same folders
        // already in the list.
        loadInstancesHere(list);
        QBENCHMARK
        {
            loadInstancesHere(list);
        }
        // Reloading must neither add instances a second time nor lose any.
        QCOMPARE(list.count(), benchInstanceCount);
    }

    void readEveryRowForAView()
    {
        InstanceList list(m_global.get(), m_dir.filePath("instances"));
        loadInstancesHere(list);
        QBENCHMARK
        {
            for (int row = 0; row < list.rowCount(); ++row) {
                const QModelIndex index = list.index(row);
                // The casts give the list one element type, since the roles come from different
                // enums. A pass makes 6,000 calls, three for each row.
                for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(InstanceList::GroupNameRole)})
                    list.data(index, role);
            }
        }
    }
};

QTEST_MAIN(InstanceListBench)
#include "InstanceListBench.moc"
