#include "SysInfo.h"

#include <QSysInfo>

#include "platform/HardwareInfo.h"

namespace SysInfo {
QString currentSystem()
{
    return "linux";
}

QString currentSystemVersion()
{
    // Asked by every instance as it loads; the kernel does not change while the launcher runs.
    static const QString version = QSysInfo::kernelVersion();
    return version;
}

QString useQTForArch()
{
    return QSysInfo::currentCpuArchitecture();
}

int defaultMaxJvmMem()
{
    return defaultMaxJvmMem(HardwareInfo::totalRamMiB());
}

int defaultMaxJvmMem(quint64 totalRamMiB)
{
    if (totalRamMiB < 6144)
        return int(double(totalRamMiB) / 1.5);
    return 4096;
}

QString getSupportedJavaArchitecture()
{
    return supportedJavaArchitecture(currentSystem(), QSysInfo::currentCpuArchitecture());
}

QString supportedJavaArchitecture(const QString& system, const QString& arch)
{
    if (system == "windows") {
        if (arch == "x86_64")
            return "windows-x64";
        if (arch == "i386")
            return "windows-x86";
        return "windows-" + arch;
    }
    if (system == "osx") {
        if (arch == "arm64")
            return "mac-os-arm64";
        if (arch.contains("64"))
            return "mac-os-x64";
        if (arch.contains("86"))
            return "mac-os-x86";
        return "mac-os-" + arch;
    }
    if (system == "linux") {
        if (arch == "x86_64")
            return "linux-x64";
        if (arch == "i386")
            return "linux-x86";
        return "linux-" + arch;
    }
    return {};
}
}  // namespace SysInfo
