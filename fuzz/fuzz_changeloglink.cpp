// Links clicked in a pack's changelog, as the platform wrote them. Whatever the link, the page only ever
// opens an http(s) address.
#include <QUrl>

#include "FuzzSupport.h"
#include "ui/instance/pages/ManagedPackPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    for (const QUrl& link : {QUrl(text), QUrl(text, QUrl::TolerantMode)}) {
        if (const std::optional<QUrl> target = ManagedPackPage::changelogLinkTarget(link))
            FUZZ_CHECK(target->scheme() == "https" || target->scheme() == "http", target->toString());
    }
    return 0;
}
