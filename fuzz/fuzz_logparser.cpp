// The game's output as the log parser takes it, one line at a time. The parser never contradicts its own
// scan (an event it found complete always parses, or fails with a reason), holds back only a bounded amount
// of text, and loses no plain text: where no event was found, what it gave out is the input as far as it
// went, blanks aside (blank text before an event is dropped), and the rest is what it holds.
#include "FuzzSupport.h"
#include "logs/LogParser.h"

namespace {
QString withoutBlanks(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = Fuzz::text(data, size).split('\n');
    LogParser parser;
    QString plain;
    bool sawEventOrError = false;
    MessageLevel level = MessageLevel::Unrecognised;
    for (const QString& line : lines) {
        parser.appendLine(line);
        const QList<LogParser::ParsedItem> items = parser.parseAvailable();
        if (const auto error = parser.getError()) {
            FUZZ_CHECK(!error->text.startsWith("unreachable"), error->text + "\n" + line);
            sawEventOrError = true;
            continue;
        }
        for (const LogParser::ParsedItem& item : items) {
            FUZZ_CHECK(!std::holds_alternative<LogParser::Partial>(item), line);
            if (const auto* text = std::get_if<LogParser::PlainText>(&item)) {
                plain += text->line;
                level = LogParser::guessLevel(text->line, level);
            } else {
                sawEventOrError = true;
            }
        }
    }
    if (sawEventOrError)
        return 0;
    const QString input = withoutBlanks(lines.join(QString()));
    const QString given = withoutBlanks(plain);
    FUZZ_CHECK(input.startsWith(given), input.left(200) + "\n" + given.left(200));
    FUZZ_CHECK(input.size() - given.size() <= LogParser::MaxHeldLength, QString::number(input.size() - given.size()));
    return 0;
}
