/*
 * Reads /proc and /sys as text and picks single values out of it. The calls without arguments
 * supply the real paths and hand the content or folder to cpuInfoFrom, memInfoMiB and gpuInfoFrom,
 * which do the parsing. A file that cannot be read becomes empty bytes, so a failure surfaces as
 * an empty string, a 0 or a generic name instead of an error. Nothing is kept between calls.
 */
#include "HardwareInfo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QByteArray readHardwareFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Files in /proc report a size of 0, so the content is read to its end instead of by size.
    return file.readAll();
}

QString readHardwareValue(const QString& folder, const char* name)
{
    return QString::fromLatin1(readHardwareFile(QDir(folder).filePath(name))).trimmed();
}

// Vendor and device names from a pci.ids database: vendors at line start, their devices indented by a tab.
QString pciDeviceName(const QString& pciIdsPath, const QString& vendor, const QString& device)
{
    QFile ids(pciIdsPath);
    if (pciIdsPath.isEmpty() || !ids.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Stays empty until the vendor's line is met; from then on it also marks that the indented
    // lines belong to this vendor.
    QString vendorName;
    while (!ids.atEnd()) {
        const QString line = QString::fromUtf8(ids.readLine()).chopped(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The next unindented line after the vendor's own ends its block, and the vendor's name
        // alone is answered.
        if (!line.startsWith('\t')) {
            if (!vendorName.isEmpty())
                break;
            // The two spaces after the id are part of the match, so an id never matches as the
            // mere beginning of a longer word.
            if (line.startsWith(vendor + "  "))
                vendorName = line.mid(vendor.size() + 2);
        } else if (!vendorName.isEmpty() && !line.startsWith("\t\t") && line.mid(1).startsWith(device + "  ")) {
            // Skips the tab, the id and two spaces: with a four-digit id the name starts at index
            // 7. Lines with two tabs are subsystems and were passed over.
            return vendorName + " " + line.mid(device.size() + 3);
        }
    }
    return vendorName;
}

QString defaultPciIdsPath()
{
    for (const char* candidate : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}
}  // namespace

namespace HardwareInfo {
QString cpuInfo()
{
    return cpuInfoFrom(readHardwareFile("/proc/cpuinfo"));
}

QString cpuInfoFrom(const QByteArray& procCpuinfo)
{
    // The entry repeats for each logical processor; the first one answers for all.
    for (const QByteArray& line : procCpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == "model name")
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return {};
}

quint64 totalRamMiB()
{
    const quint64 total = memInfoMiB(readHardwareFile("/proc/meminfo"), "MemTotal");
    if (total == 0)
        qWarning() << "Could not get total RAM: /proc/meminfo";
    return total;
}

quint64 availableRamMiB()
{
    const quint64 available = memInfoMiB(readHardwareFile("/proc/meminfo"), "MemAvailable");
    if (available == 0)
        qWarning() << "Could not get available RAM: /proc/meminfo";
    return available;
}

quint64 memInfoMiB(const QByteArray& procMeminfo, const QByteArray& key)
{
    for (const QByteArray& line : procMeminfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon) != key)
            continue;
        // "MemTotal:       16384000 kB" becomes "16384000" and "kB"; 16384000 >> 10 gives 16000
        // MiB. A number that does not parse gives 0, as a missing key does.
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 kib = parts.value(0).toULongLong(&ok);
        return ok ? kib >> 10 : 0;
    }
    return 0;
}

QStringList gpuInfo()
{
    return gpuInfoFrom("/sys/bus/pci/devices", defaultPciIdsPath());
}

QStringList gpuInfoFrom(const QString& pciDevicesFolder, const QString& pciIdsPath)
{
    QStringList result;
    const QDir devices(pciDevicesFolder);
    for (const QString& entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = devices.filePath(entry);
        // The class reads like 0x030000, base class first, so the prefix takes in VGA and 3D
        // controllers alike.
        if (!readHardwareValue(folder, "class").startsWith("0x03"))
            continue;
        // sysfs writes ids as 0x10de, while pci.ids lists them without the prefix.
        const QString vendor = readHardwareValue(folder, "vendor").remove("0x");
        const QString device = readHardwareValue(folder, "device").remove("0x");
        QString name = pciDeviceName(pciIdsPath, vendor, device);
        if (name.isEmpty())
            name = QString("PCI device %1:%2").arg(vendor, device);
        result << "GPU: " + name;
    }
    return result;
}
}  // namespace HardwareInfo
