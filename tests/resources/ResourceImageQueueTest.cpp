/*
 * Drives ResourceImageQueue with reads that block on a semaphore, so a test can change the
 * resource or destroy the queue while a read is under way and only then let it finish. The outcome
 * is judged by the imageRead and readEnded signals and by a run counter shared with the reads.
 * Reads run on Platform::workPool(), which is why two of the tests wait for that pool before they
 * look at the final count.
 */
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "platform/WorkPool.h"
#include "resources/Resource.h"
#include "resources/ResourceImageQueue.h"

namespace {
// A read that waits at its gate (bounded) and counts how often it ran.
struct GatedRead
{
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    ResourceImageQueue::Read read() const
    {
        // The closure holds its own copies of both pointers, so a read still blocked on a pool
        // thread keeps gate and counter alive after a failed check has left the test.
        return [gate = gate, runs = runs] {
            // Counted before the gate, so the number means reads started, not reads finished.
            ++*runs;
            // The result is ignored: after ten seconds the read goes on anyway, so a gate that is
            // never opened cannot hold its thread for good.
            gate->tryAcquire(1, 10000);
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            return image;
        };
    }
};

// A failed rename returns from this helper only; the calling test carries on.
void moveFile(Resource& resource, const QString& to)
{
    const MainThreadCheck::AllowedHere allowed;
    QVERIFY(QFile::rename(resource.fileinfo().filePath(), to));
    resource.setFile(QFileInfo(to));
}

std::unique_ptr<Resource> resourceAt(const QString& path)
{
    writeFixtureFile(path, "x");
    const MainThreadCheck::AllowedHere allowed;
    return std::make_unique<Resource>(QFileInfo(path));
}
}  // namespace

class ResourceImageQueueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.emplace().isValid()); }

    void anImageReachesOnlyAResourceStillShown_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("still a row") << "nothing" << true;
        QTest::newRow("left the rows") << "left" << false;
        QTest::newRow("deleted") << "deleted" << false;
        QTest::newRow("moved") << "moved" << false;
    }
    void anImageReachesOnlyAResourceStillShown()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, delivered);
        std::unique_ptr<Resource> resource = resourceAt(m_dir->filePath("a.zip"));
        const QString id = resource->internalId();
        // Captured by reference, so flipping it later changes the answer the queue gets for a
        // request already made.
        bool shown = true;
        ResourceImageQueue queue([&shown](const Resource&) { return shown; }, nullptr);
        QSignalSpy read(&queue, &ResourceImageQueue::imageRead);
        QSignalSpy ended(&queue, &ResourceImageQueue::readEnded);
        GatedRead gated;
        queue.request(*resource, gated.read());
        // A second ask while the first is under way starts nothing.
        queue.request(*resource, gated.read());
        QVERIFY(queue.isPending(id));

        if (meanwhile == "left")
            shown = false;
        else if (meanwhile == "deleted")
            resource.reset();
        else if (meanwhile == "moved")
            moveFile(*resource, m_dir->filePath("a.zip.disabled"));
        // One permit per request, so a wrongly started second read would get through as well and
        // show up in the run count.
        gated.gate->release(2);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        // A moved resource is reported under its new file name, a deleted one still under the id
        // it had when requested.
        QCOMPARE(ended.first().first().toString(), meanwhile == "moved" ? QString("a.zip.disabled") : id);
        QCOMPARE(read.count(), delivered ? 1 : 0);
        if (delivered) {
            QCOMPARE(read.first().first().value<const Resource*>(), resource.get());
            QCOMPARE(read.first().at(1).value<QImage>().size(), QSize(4, 4));
        }
        QVERIFY(!queue.isPending(id));
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCOMPARE(gated.runs->load(), 1);
    }

    void onlyAFewReadsRunAtOnce()
    {
        ResourceImageQueue queue([](const Resource&) { return true; }, nullptr);
        QSignalSpy ended(&queue, &ResourceImageQueue::readEnded);
        GatedRead gated;
        std::vector<std::unique_ptr<Resource>> resources;
        for (int i = 0; i < 5; ++i) {
            resources.push_back(resourceAt(m_dir->filePath(QString("r%1.zip").arg(i))));
            queue.request(*resources.back(), gated.read());
        }
        // With the gate shut, two of the five reads start and block; the extra 50 ms give a third
        // the chance to show itself.
        QTRY_COMPARE_WITH_TIMEOUT(gated.runs->load(), 2, 10000);
        QTest::qWait(50);
        QCOMPARE(gated.runs->load(), 2);
        gated.gate->release(5);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 5, 10000);
        QCOMPARE(gated.runs->load(), 5);
    }

    void aQueueThatGoesDropsItsReads()
    {
        std::unique_ptr<Resource> resource = resourceAt(m_dir->filePath("a.zip"));
        auto queue = std::make_unique<ResourceImageQueue>([](const Resource&) { return true; }, nullptr);
        int landed = 0;
        connect(queue.get(), &ResourceImageQueue::readEnded, this, [&landed] { ++landed; });
        GatedRead gated;
        queue->request(*resource, gated.read());
        queue.reset();
        gated.gate->release();
        QVERIFY(Platform::workPool()->waitForDone(10000));
        // Delivers signals the finished read may have queued, without which the zero below would
        // prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(landed, 0);
        QCOMPARE(gated.runs->load(), 1);
    }

private:
    std::optional<QTemporaryDir> m_dir;
};

QUILL_GUI_TEST(ResourceImageQueueTest)
#include "ResourceImageQueueTest.moc"
