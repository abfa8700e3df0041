// Links handed to the launcher from outside (drops, the command line, a second process). Whatever the link,
// anything that would be fetched is an http(s) address, and a refusal always says why.
#include <QUrl>

#include "FuzzSupport.h"
#include "modplatform/PlatformRegistry.h"
#include "ui/mainwindow/DroppedLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    const QString text = Fuzz::text(data, size);
    for (const QUrl& url : {QUrl(text), QUrl::fromUserInput(text)}) {
        const DroppedLink::Reading reading = DroppedLink::read(url, "quillmere-launcher", &platforms);
        if (reading.kind == DroppedLink::Kind::Download || reading.kind == DroppedLink::Kind::ImportLink)
            FUZZ_CHECK(reading.url.scheme() == "https" || reading.url.scheme() == "http", reading.url.toString());
        if (reading.kind == DroppedLink::Kind::Refused)
            FUZZ_CHECK(!reading.error.isEmpty(), text);
        if (reading.kind == DroppedLink::Kind::PlatformFile)
            FUZZ_CHECK(!reading.addonId.isEmpty() && !reading.fileId.isEmpty() && platforms.find(reading.platformId),
                       text);
    }
    return 0;
}
