// Metadata files: the index, a package's version list and one version file. Whatever is accepted must name
// only single, safe path components, because uids and version ids become folders and files of the cache.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "meta/Index.h"
#include "meta/JsonFormat.h"
#include "meta/MetaContext.h"
#include "meta/Version.h"
#include "meta/VersionList.h"
#include "net/NetContext.h"
#include "util/Exception.h"

namespace {
bool staysOneLevelInside(const QString& component)
{
    const QString base = "/meta";
    const QString joined = QDir::cleanPath(base + '/' + component);
    return joined.startsWith(base + '/') && joined.count('/') == 2 && joined == base + '/' + component;
}

void checkVersion(const Meta::Version& version)
{
    FUZZ_CHECK(staysOneLevelInside(version.uid()), version.uid());
    FUZZ_CHECK(staysOneLevelInside(version.version()), version.version());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonObject object = QJsonDocument::fromJson(Fuzz::bytes(data, size)).object();
    if (object.isEmpty())
        return 0;
    // What the entities belong to; nothing is fetched.
    static const Net::Context net;
    static Meta::Context context(net);
    try {
        Meta::Index index(context);
        Meta::parseIndex(object, &index);
        for (const auto& list : index.lists())
            FUZZ_CHECK(staysOneLevelInside(list->uid()), list->uid());
    } catch (const Exception&) {
    }
    try {
        Meta::VersionList list(object.value("uid").toString(), context);
        Meta::parseVersionList(object, &list);
        FUZZ_CHECK(staysOneLevelInside(list.uid()), list.uid());
        for (const auto& version : list.versions())
            checkVersion(*version);
    } catch (const Exception&) {
    }
    try {
        Meta::Version version(object.value("uid").toString(), object.value("version").toString(), context);
        Meta::parseVersion(object, &version);
        checkVersion(version);
    } catch (const Exception&) {
    }
    return 0;
}
