#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Processor, memory and graphics adapters, read fresh on every call from /proc and /sys.
namespace HardwareInfo {
QString cpuInfo();
quint64 totalRamMiB();
quint64 availableRamMiB();
QStringList gpuInfo();

// The readers behind them, over given sources.
QString cpuInfoFrom(const QByteArray& procCpuinfo);
// A "Key: N kB" entry of /proc/meminfo in whole MiB; 0 when missing.
quint64 memInfoMiB(const QByteArray& procMeminfo, const QByteArray& key);
// Display controllers (PCI class 0x03) under a devices folder, named from pci.ids when it is at hand.
QStringList gpuInfoFrom(const QString& pciDevicesFolder, const QString& pciIdsPath);
}  // namespace HardwareInfo
