// The start stub's current.ini: whatever the file holds, a version that passes the check names one folder
// right under "versions", never a path elsewhere.
#include <QFile>

#include "CurrentIni.h"
#include "FuzzSupport.h"
#include "VersionName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::freshScratchFolder() + "/current.ini";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    const auto value = Stub::readIniValue(path.toStdString(), "Launcher", "Version");
    if (!value || !Stub::isVersionName(*value))
        return 0;
    const QString version = QString::fromStdString(*value);
    FUZZ_CHECK(version.size() <= int(Stub::maxVersionLength), version);
    FUZZ_CHECK(version.count('.') == 2 && !version.contains("..") && !version.startsWith('.') && !version.endsWith('.'),
               version);
    for (const QChar c : version)
        FUZZ_CHECK(c == '.' || (c >= '0' && c <= '9'), version);
    return 0;
}
