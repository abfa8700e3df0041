// The community site's public news page. Whatever the page holds, the news shown from it carries only the
// allowed markup: no script, no event handler, no address of another scheme than https.
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "community/site/NewsArticles.h"

// Scans the cleaned news as text: each tag the pattern finds must have a listed name, and each
// attribute found inside it a listed name and, for addresses, an allowed scheme. The first broken
// check aborts the run with the start of the news.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray page = Fuzz::bytes(data, size);
    const QString news = Quillmere::publicNewsArticles(page);
    static const QRegularExpression tag("<(/?)([a-z0-9]+)([^>]*)>");
    static const QStringList allowed = {
        "h1", "h2", "h3", "h4", "h5", "h6",   "p",     "ul",    "ol",    "li",    "dl", "dt", "dd", "em",      "strong",
        "b",  "i",  "a",  "br", "hr", "time", "table", "thead", "tbody", "tfoot", "tr", "th", "td", "caption", "img"};
    static const QRegularExpression attribute(R"re( ([a-z]+)="([^"]*)")re");
    for (auto match = tag.globalMatch(news); match.hasNext();) {
        const auto element = match.next();
        FUZZ_CHECK(allowed.contains(element.captured(2)), news.left(400));
        for (auto pairs = attribute.globalMatch(element.captured(3)); pairs.hasNext();) {
            const auto pair = pairs.next();
            const QString name = pair.captured(1);
            // An event handler such as onclick="..." fails here, as its name is not listed.
            FUZZ_CHECK(QStringList({"href", "src", "alt", "title", "datetime"}).contains(name), news.left(400));
            if (name == "href" || name == "src") {
                // Tabs, line breaks and spaces go first, so "java script:" is judged as
                // "javascript:".
                const QString value = pair.captured(2).simplified().remove(' ');
                const qsizetype colon = value.indexOf(':');
                const qsizetype end = value.indexOf(QRegularExpression("[/?#]"));
                // A colon marks a scheme only before the first "/", "?" or "#": "/a:b" has end 0
                // and colon 2 and passes as relative, while "data:x" has no end and fails.
                FUZZ_CHECK(colon < 0 || (end >= 0 && end < colon) || value.startsWith("https:", Qt::CaseInsensitive),
                           news.left(400));
            }
        }
    }
    // Also catches a script tag that the pattern passes over, in capitals or without its ">".
    FUZZ_CHECK(!news.contains("<script", Qt::CaseInsensitive), news.left(400));
    return 0;
}
