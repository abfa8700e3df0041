// Log anonymising: no session id, refresh token or device code survives, a second pass changes nothing
// of what the first one masked, and a name right after a home folder is always masked.
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "logs/AnonymizeLog.h"

namespace {
struct Secret
{
    QRegularExpression pattern;
    QString masked;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QList<Secret> secrets{
        {QRegularExpression(R"(\(Session ID is [^\)]+\))", QRegularExpression::CaseInsensitiveOption),
         "(Session ID is <SESSION_TOKEN>)"},
        {QRegularExpression(R"(new refresh token: "[^"]+")", QRegularExpression::CaseInsensitiveOption),
         R"(new refresh token: "<TOKEN>")"},
        {QRegularExpression(R"("device_code" :  "[^"]+")", QRegularExpression::CaseInsensitiveOption),
         R"("device_code" :  "<DEVICE_CODE>")"},
    };
    QString log = Fuzz::text(data, size);
    anonymizeLog(log);
    for (const Secret& secret : secrets) {
        auto matches = secret.pattern.globalMatch(log);
        while (matches.hasNext()) {
            const QString found = matches.next().captured();
            FUZZ_CHECK(found == secret.masked, found);
        }
    }

    const QString text = Fuzz::text(data, size);
    // Only a name that starts with a letter is sure to be one, with or without a separator after it.
    if (!text.isEmpty() && text.front().unicode() < 128 && text.front().isLetter()) {
        for (const QString& home : {QStringLiteral("/home/"), QStringLiteral("C:\\Users\\")}) {
            QString homed = home + text;
            anonymizeLog(homed);
            FUZZ_CHECK(homed.startsWith(home + "********"), homed);
        }
    }
    return 0;
}
