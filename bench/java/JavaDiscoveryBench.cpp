/*
 * Measures two searches for Java over a generated folder tree: discovery among system JVM folders,
 * and the walk through a large runtime folder. The tree is built once and only read afterwards.
 * Each measured pass also checks the number of results, so a search that stops early fails.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "filesystem/PathUtils.h"
#include "java/JavaUtils.h"

namespace {
constexpr int jvmFolderCount = 10;
constexpr int runtimeGroups = 100;
constexpr int runtimeFoldersPerGroup = 99;
}  // namespace

class JavaDiscoveryBench : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    JavaSearchPlaces m_places;

    // Lies below the home folder in m_places, so a search without a home does not enter it.
    QString runtimeFolder() const { return m_dir.filePath("home/.minecraft/runtime"); }

private Q_SLOTS:
    void initTestCase()
    {
        m_places.systemRoot = m_dir.filePath("root");
        m_places.home = m_dir.filePath("home");
        m_places.managedFolder = m_dir.filePath("managed");
        for (int i = 0; i < jvmFolderCount; ++i)
            QVERIFY(QDir().mkpath(FS::PathCombine(m_places.systemRoot, QString("usr/lib/jvm/jdk-%1/bin").arg(i))));
        // 100 folders of 99 each: 10,000 folders, one runtime at the far end, so the walk sees every one.
        for (int group = 0; group < runtimeGroups; ++group) {
            for (int i = 0; i < runtimeFoldersPerGroup; ++i)
                QVERIFY(QDir().mkpath(FS::PathCombine(runtimeFolder(), QString("g%1/f%2").arg(group).arg(i))));
        }
        // The last folder of the last group gets a bin folder. It stays empty, yet the walk is
        // expected to report it as the one runtime.
        QVERIFY(QDir().mkpath(FS::PathCombine(runtimeFolder(), "g99/f98/bin")));
    }

    void discoveryWithTenJvmFolders()
    {
        JavaSearchPlaces places = m_places;
        // Cleared on a copy, so the shared places stay intact. This keeps the 10,000 folders out
        // of the measurement.
        places.home.clear();
        // Two entries are expected for each JVM folder, 20 in all.
        QBENCHMARK
        {
            QCOMPARE(JavaUtils(places).FindJavaPaths().size(), 2 * jvmFolderCount);
        }
    }

    void walkOfTenThousandRuntimeFolders()
    {
        QBENCHMARK
        {
            QCOMPARE(getMinecraftJavaBundle(runtimeFolder()).size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(JavaDiscoveryBench)
#include "JavaDiscoveryBench.moc"
