#pragma once

#include <QString>

// The operating system and processor in the forms the Java runtime code and the settings use.
namespace SysInfo {
QString currentSystem();
// The system's version text, as the Java runtime reports it in "os.version".
QString currentSystemVersion();
QString useQTForArch();
// Default maximum Java heap in MiB: two thirds of the memory below 6 GiB, else 4096.
int defaultMaxJvmMem();
int defaultMaxJvmMem(quint64 totalRamMiB);
// The managed-Java platform key, e.g. "linux-x64".
QString getSupportedJavaArchitecture();
QString supportedJavaArchitecture(const QString& system, const QString& architecture);
}  // namespace SysInfo
