#include <QFile>
#include <QTest>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "SanitizerBuild.h"
#include "TestRegistry.h"
#include "platform/StartupMemory.h"

namespace {
// The "VmFlags" line of the mapping that holds `address`, from /proc/self/smaps.
QByteArray mappingFlags(const void* address)
{
    QFile smaps("/proc/self/smaps");
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto where = reinterpret_cast<quintptr>(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A mapping's header starts with its lower-case hex range; its fields start with a capital.
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        const bool header = !line.isEmpty() && (std::isdigit(line[0]) || (line[0] >= 'a' && line[0] <= 'f'));
        if (header && dash > 0 && space > dash) {
            const quintptr low = line.left(dash).toULongLong(nullptr, 16);
            const quintptr high = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            inside = low <= where && where < high;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line;
        }
    }
    return {};
}
}  // namespace

class StartupMemoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void heapGrowsByAReserveMarkedForHugePages()
    {
        if constexpr (SanitizerBuild::ownsTheHeap)
            QSKIP("The sanitizer's allocator serves malloc here, not the heap this reserve grows.");
        const Platform::HeapReserve reserve = Platform::reserveHugePageHeap();
        QVERIFY2(reserve.size >= (std::size_t(32) << 20), "the heap did not grow by its reserve");
        QVERIFY(mappingFlags(reserve.start).contains(" hg"));

        // The next allocations of the heap come out of the reserve, and it holds what is written to it.
        void* block = std::malloc(1 << 20);
        QVERIFY(block);
        const auto* inReserve = static_cast<const char*>(block);
        QVERIFY(inReserve >= reserve.start && inReserve + (1 << 20) <= reserve.start + reserve.size);
        std::memset(block, 0x5a, 1 << 20);
        QCOMPARE(static_cast<unsigned char*>(block)[(1 << 20) - 1], 0x5a);
        std::free(block);
    }
};

QUILL_TEST(StartupMemoryTest)
#include "StartupMemoryTest.moc"
