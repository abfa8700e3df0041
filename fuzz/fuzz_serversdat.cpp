// servers.dat: any bytes give a server list or none, and a list that was read saves and reads back to the
// same servers.
#include "FuzzSupport.h"
#include "servers/ServersFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QList<Server>> servers = ServersFile::parse(Fuzz::bytes(data, size));
    if (!servers)
        return 0;
    const std::optional<QByteArray> saved = ServersFile::serialize(*servers);
    if (!saved)
        return 0;  // a text too long for the format
    const std::optional<QList<Server>> again = ServersFile::parse(*saved);
    FUZZ_CHECK(again && again->size() == servers->size(), QString::number(servers->size()));
    for (qsizetype i = 0; i < servers->size(); ++i) {
        FUZZ_CHECK(again->at(i).name == servers->at(i).name.trimmed(), servers->at(i).name);
        FUZZ_CHECK(again->at(i).acceptsTextures == servers->at(i).acceptsTextures, QString::number(i));
        FUZZ_CHECK(again->at(i).icon == servers->at(i).icon, QString::number(i));
    }
    return 0;
}
