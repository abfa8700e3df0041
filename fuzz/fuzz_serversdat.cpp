// servers.dat: any bytes give a server list or none, and a list that was read saves to bytes that read back
// to the same servers and kept entries and save again to the same bytes.
#include "FuzzSupport.h"
#include "servers/ServersFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<ServersFile::Contents> read = ServersFile::parse(Fuzz::bytes(data, size));
    if (!read)
        return 0;
    const std::optional<QByteArray> saved = ServersFile::serialize(*read);
    if (!saved)
        return 0;  // a text too long for the format
    const std::optional<ServersFile::Contents> again = ServersFile::parse(*saved);
    FUZZ_CHECK(again && again->servers.size() == read->servers.size(), QString::number(read->servers.size()));
    FUZZ_CHECK(again->kept.size() == read->kept.size(), QString::number(read->kept.size()));
    for (qsizetype i = 0; i < read->servers.size(); ++i) {
        FUZZ_CHECK(again->servers.at(i).name == read->servers.at(i).name, read->servers.at(i).name);
        FUZZ_CHECK(again->servers.at(i).address == read->servers.at(i).address, read->servers.at(i).address);
        FUZZ_CHECK(again->servers.at(i).acceptsTextures == read->servers.at(i).acceptsTextures, QString::number(i));
        FUZZ_CHECK(again->servers.at(i).icon == read->servers.at(i).icon, QString::number(i));
    }
    FUZZ_CHECK(ServersFile::serialize(*again) == saved, QString::number(saved->size()));
    return 0;
}
