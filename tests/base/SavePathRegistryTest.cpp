/*
 * Treats the registry as a counted set of path prefixes: a path is reported as long as a
 * registered prefix begins it. Each test builds its own registry, so no counts carry over between
 * tests.
 */
#include <QTest>
#include <QThreadPool>

#include "TestRegistry.h"
#include "base/SavePathRegistry.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

class SavePathRegistryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countsRegistrations()
    {
        SavePathRegistry registry;
        const QString prefix = "/data/instances/a/instance.cfg.";
        registry.addQSavePath(prefix);
        registry.addQSavePath(prefix);
        // Two additions less one removal leave a count of one, so the prefix still matches until
        // the second removal.
        registry.removeQSavePath(prefix);
        QVERIFY(registry.checkQSavePath(prefix + "XyZ123"));
        QVERIFY(!registry.checkQSavePath("/data/instances/a/instance.cfg"));
        registry.removeQSavePath(prefix);
        QVERIFY(!registry.checkQSavePath(prefix + "XyZ123"));
    }

    void removingUnknownPrefixChangesNothing()
    {
        SavePathRegistry registry;
        registry.addQSavePath("/a.");
        // A removal without a matching addition must not create an entry or touch the count of
        // another prefix.
        registry.removeQSavePath("/b.");
        QVERIFY(registry.checkQSavePath("/a.tmp"));
        QVERIFY(!registry.checkQSavePath("/b.tmp"));
    }

    void emptyRegistryReportsNothing()
    {
        SavePathRegistry registry;
        QVERIFY(!registry.checkQSavePath("/anything"));
        QVERIFY(!registry.checkQSavePath(QString()));
    }

    void prefixMatchIsCaseSensitive()
    {
        SavePathRegistry registry;
        registry.addQSavePath("/Data/x.");
        QVERIFY(!registry.checkQSavePath("/data/x.tmp"));
    }

    void concurrentUseKeepsCounts()
    {
        SavePathRegistry registry;
        const QString prefix = "/shared.";
        // Each part adds before it removes, so the count must end at zero; an update lost between
        // threads could leave the prefix registered.
        runInParts(Platform::workPool(), 2000, [&](qsizetype) {
            registry.addQSavePath(prefix);
            registry.checkQSavePath(prefix + "x");
            registry.removeQSavePath(prefix);
        });
        QVERIFY(!registry.checkQSavePath(prefix + "x"));
    }
};

QUILL_TEST(SavePathRegistryTest)
#include "SavePathRegistryTest.moc"
