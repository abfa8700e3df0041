/*
 * Registers the built-in platforms and a fake one with a chosen cache base name, and checks which
 * folder the cache then gives for that name. A row's folder is relative to the data folder; an
 * empty one means that the name must be refused.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "FakePlatform.h"
#include "LogCapture.h"
#include "TestRegistry.h"
#include "app/MetaCacheBases.h"
#include "modplatform/PlatformRegistry.h"
#include "net/HttpMetaCache.h"

// The download cache names a folder for the launcher's own downloads and for each registered platform's
// project icons.
class MetaCacheBasesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPlatformGetsItsFolder_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a name of its own") << "FakeMods"
                                           << "cache/FakeMods";
        QTest::newRow("a built-in platform's") << "FlameMods"
                                               << "cache/FlameMods";
        // The launcher already uses this name for the cache folder itself, and a platform that
        // names it too must not move it to cache/general.
        QTest::newRow("one of the launcher's") << "general"
                                               << "cache";
        // This row and those after it hold names that are not one plain, visible folder name; ".."
        // would even leave the cache folder.
        QTest::newRow("above the cache") << ".."
                                         << "";
        QTest::newRow("a path") << "a/b"
                                << "";
        QTest::newRow("hidden") << ".icons"
                                << "";
        QTest::newRow("a Windows path") << "a\\b"
                                        << "";
    }
    void everyPlatformGetsItsFolder()
    {
        QFETCH(QString, base);
        QFETCH(QString, folder);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QDir root(data.path());
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        auto fake = std::make_shared<FakePlatform>("http://127.0.0.1:9");
        fake->setMetaEntryBase(base);
        QVERIFY(platforms.add(fake));
        HttpMetaCache cache(root.filePath("metacache"));
        // Has to exist before the bases are added, or the warning about a refused name would be
        // missed.
        LogCapture log;
        addMetaCacheBases(cache, root, platforms);
        // The launcher's and the built-in platforms' folders are there whatever the fake names.
        QCOMPARE(cache.getBasePath("libraries"), root.absoluteFilePath("libraries"));
        QCOMPARE(cache.getBasePath("FlameMods"), root.absoluteFilePath("cache/FlameMods"));
        QCOMPARE(cache.getBasePath("ModrinthPacks"), root.absoluteFilePath("cache/ModrinthPacks"));
        QCOMPARE(cache.getBasePath("general"), root.absoluteFilePath("cache"));
        if (folder.isEmpty()) {
            QVERIFY(log.contains("names no usable cache folder", QtWarningMsg));
            // A refused name is not registered at all, so asking for it gives an empty path.
            QCOMPARE(cache.getBasePath(base), QString());
        } else {
            QCOMPARE(cache.getBasePath(base), root.absoluteFilePath(folder));
        }
    }
};

QUILL_TEST(MetaCacheBasesTest)
#include "MetaCacheBasesTest.moc"
