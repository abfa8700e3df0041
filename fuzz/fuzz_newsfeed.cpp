// The news feed: any document either parses into entries that each carry a title, a content and a link,
// the same ones on a second reading, or is refused with the parser's place in the text.
#include "FuzzSupport.h"
#include "news/NewsChecker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray document = Fuzz::bytes(data, size);
    QList<NewsEntry::Ptr> entries;
    QString error;
    if (!NewsChecker::parseFeed(document, entries, error)) {
        FUZZ_CHECK(error.startsWith("Error parsing RSS feed XML. ") && error.endsWith('.'), error);
        return 0;
    }
    QList<NewsEntry::Ptr> again;
    QString secondError;
    FUZZ_CHECK(NewsChecker::parseFeed(document, again, secondError), secondError);
    FUZZ_CHECK(again.size() == entries.size(), QString::number(again.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(entries[i] && again[i], QString::number(i));
        FUZZ_CHECK(entries[i]->title == again[i]->title && entries[i]->content == again[i]->content &&
                       entries[i]->link == again[i]->link,
                   entries[i]->title);
    }
    return 0;
}
