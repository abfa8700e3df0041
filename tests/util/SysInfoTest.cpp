/*
 * Checks the system and hardware queries, mostly by handing the parsers fixed text or a made-up
 * PCI folder tree, so the results do not depend on the machine. Only thisMachine asks the running
 * system, and it therefore sticks to loose bounds. The parsers take their input as arguments,
 * which is what lets the tests replace the real /proc and /sys content.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "platform/HardwareInfo.h"
#include "util/SysInfo.h"

namespace {
// Builds one device folder below root, with one attribute per file. The values end in a newline,
// as they do in sysfs, so the reader has to trim them before comparing or printing.
void writePciDevice(const QString& root,
                    const QString& slot,
                    const QByteArray& cls,
                    const QByteArray& vendor,
                    const QByteArray& device)
{
    const QString folder = QDir(root).filePath(slot);
    // Creates root's missing subfolders as well, and must come before the writes, which need the
    // folder to exist.
    QDir().mkpath(folder);
    writeFixtureFile(folder + "/class", cls + "\n");
    writeFixtureFile(folder + "/vendor", vendor + "\n");
    writeFixtureFile(folder + "/device", device + "\n");
}
}  // namespace

class SysInfoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultHeapFromMemory_data()
    {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<int>("heap");
        // The default is two thirds of the memory, rounded down and capped at 4096: 3000 gives
        // 2000, and 6143 gives 4095 from 4095.33. The cap is reached at 6144. Zero stands for
        // unknown memory and stays zero.
        QTest::newRow("3000") << quint64(3000) << 2000;
        QTest::newRow("6143") << quint64(6143) << 4095;
        QTest::newRow("6144") << quint64(6144) << 4096;
        QTest::newRow("16384") << quint64(16384) << 4096;
        QTest::newRow("unknown memory") << quint64(0) << 0;
    }
    void defaultHeapFromMemory()
    {
        QFETCH(quint64, total);
        QFETCH(int, heap);
        QCOMPARE(SysInfo::defaultMaxJvmMem(total), heap);
    }

    void javaArchitectureKeys_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<QString>("key");
        QTest::newRow("linux x86_64") << "linux"
                                      << "x86_64"
                                      << "linux-x64";
        QTest::newRow("linux i386") << "linux"
                                    << "i386"
                                    << "linux-x86";
        QTest::newRow("linux arm64") << "linux"
                                     << "arm64"
                                     << "linux-arm64";
        QTest::newRow("windows arm64") << "windows"
                                       << "arm64"
                                       << "windows-arm64";
        // osx becomes mac-os in the key, so the system name cannot simply be pasted in front of
        // the architecture.
        QTest::newRow("osx arm64") << "osx"
                                   << "arm64"
                                   << "mac-os-arm64";
        QTest::newRow("osx x86_64") << "osx"
                                    << "x86_64"
                                    << "mac-os-x64";
        QTest::newRow("osx i386") << "osx"
                                  << "i386"
                                  << "mac-os-x86";
        // An unknown system yields an empty key, even with a known architecture.
        QTest::newRow("unknown system") << "beos"
                                        << "x86_64"
                                        << "";
    }
    void javaArchitectureKeys()
    {
        QFETCH(QString, system);
        QFETCH(QString, arch);
        QFETCH(QString, key);
        QCOMPARE(SysInfo::supportedJavaArchitecture(system, arch), key);
    }

    void thisMachine()
    {
        // Holds only when the tests run on Linux; the architecture is left open by checking just
        // the prefix.
        QCOMPARE(SysInfo::currentSystem(), QString("linux"));
        QVERIFY(SysInfo::getSupportedJavaArchitecture().startsWith("linux-"));
        QVERIFY(HardwareInfo::totalRamMiB() > 0);
        QVERIFY(HardwareInfo::availableRamMiB() <= HardwareInfo::totalRamMiB());
    }

    void memInfoParsing()
    {
        const QByteArray meminfo = "MemTotal:       16314412 kB\nMemFree:  100 kB\nMemAvailable:    8191999 kB\n";
        // Values in kB are divided by 1024 and rounded down: 16314412 / 1024 = 15932.04, and
        // 8191999 is one short of 8000 * 1024, hence 7999. A missing key gives 0.
        QCOMPARE(HardwareInfo::memInfoMiB(meminfo, "MemTotal"), quint64(15932));
        QCOMPARE(HardwareInfo::memInfoMiB(meminfo, "MemAvailable"), quint64(7999));
        QCOMPARE(HardwareInfo::memInfoMiB(meminfo, "SwapTotal"), quint64(0));
    }

    void cpuName()
    {
        QCOMPARE(HardwareInfo::cpuInfoFrom("processor\t: 0\nmodel name\t: AMD Ryzen 7 5800X 8-Core\nflags: x\n"),
                 QString("AMD Ryzen 7 5800X 8-Core"));
        // QString compares null and empty as equal, so this only requires that no name comes back.
        QCOMPARE(HardwareInfo::cpuInfoFrom("processor\t: 0\n"), QString());
    }

    void displayControllersOnly()
    {
        QTemporaryDir root;
        // PCI class codes beginning with 0x03 are display controllers, so the first two devices
        // count and the 0x06 bridge must be left out.
        writePciDevice(root.path(), "0000:00:02.0", "0x030000", "0x8086", "0x3e92");
        writePciDevice(root.path(), "0000:01:00.0", "0x030200", "0x10de", "0x1c82");
        writePciDevice(root.path(), "0000:00:1f.0", "0x060100", "0x8086", "0xa305");
        // In this format a vendor starts at the line's beginning, its devices follow after one tab
        // and subsystems after two. The second vendor has no device line, so only its name can be
        // reported.
        writeFixtureFile(root.filePath("pci.ids"),
                         "# comment\n8086  Intel Corporation\n\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
                         "\t\t1028 0869  sub\n10de  NVIDIA Corporation\n");
        // The parentheses around the braced list keep its commas from splitting the macro
        // arguments. The order matters too: slot 0000:00:02.0 has to come before 0000:01:00.0.
        QCOMPARE(
            HardwareInfo::gpuInfoFrom(root.path(), root.filePath("pci.ids")),
            QStringList({"GPU: Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]", "GPU: NVIDIA Corporation"}));
        // Without a name table the raw ids are printed, stripped of their 0x.
        QCOMPARE(HardwareInfo::gpuInfoFrom(root.path(), QString()),
                 QStringList({"GPU: PCI device 8086:3e92", "GPU: PCI device 10de:1c82"}));
    }
};

QUILL_TEST(SysInfoTest)
#include "SysInfoTest.moc"
