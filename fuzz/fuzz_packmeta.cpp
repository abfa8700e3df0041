// Pack metadata ("pack.mcmeta") as found in dropped packs. Whatever the input, the rendered description is
// markup of our own tags only, and every link it holds is a web link or relative.
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "resources/DataPackUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataPack pack;
    if (!DataPackUtils::processMCMeta(&pack, Fuzz::bytes(data, size)))
        return 0;
    const QString html = pack.description();
    static const QRegularExpression href(R"re(<a href="([^"]*)">)re");
    for (auto match = href.globalMatch(html); match.hasNext();) {
        const QString target = match.next().captured(1);
        FUZZ_CHECK(!target.contains(':') || target.startsWith("http:", Qt::CaseInsensitive) ||
                       target.startsWith("https:", Qt::CaseInsensitive),
                   target);
    }
    static const QRegularExpression ownTags(R"re(<(/?(u|s|span|a)|span style="[^"<>]*"|a href="[^"<>]*")>)re");
    QString rest = html;
    rest.remove(ownTags);
    FUZZ_CHECK(!rest.contains('<') && !rest.contains('>'), html);
    return 0;
}
