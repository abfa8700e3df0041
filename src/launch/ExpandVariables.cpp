/*
 * Expands variables in one pass over the input, as a small state machine. Plain characters are
 * copied at once; from a dollar sign on, only positions are kept, until the end of the name
 * decides between the value and the text as written. Values go straight to the result, which is
 * not read again, so a value holding "$X" cannot set off another expansion.
 */
#include "ExpandVariables.h"

namespace {
bool isNameCharacter(QChar c)
{
    // Beyond ASCII, Unicode decides, so a name may hold "é"; a digit may even start a name.
    if (c.unicode() > 127)
        return c.isLetterOrNumber();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
}  // namespace

QString expandVariables(const QString& input, QProcessEnvironment environment)
{
    enum class Scan { Text, AfterDollar, Name, BracedName };
    QString result;
    result.reserve(input.size());
    Scan scan = Scan::Text;
    qsizetype dollar = 0;
    qsizetype nameStart = 0;
    // The value of the name that ends before `end`, or the text as written when it has none.
    const auto expansion = [&](qsizetype end, qsizetype writtenEnd) {
        const QString value = environment.value(input.sliced(nameStart, end - nameStart));
        return value.isEmpty() ? input.sliced(dollar, writtenEnd - dollar) : value;
    };

    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        switch (scan) {
            case Scan::Text:
                if (c == u'$') {
                    scan = Scan::AfterDollar;
                    dollar = i;
                } else {
                    result += c;
                }
                break;
            case Scan::AfterDollar:
                if (c == u'{') {
                    scan = Scan::BracedName;
                    nameStart = i + 1;
                } else if (isNameCharacter(c)) {
                    scan = Scan::Name;
                    nameStart = i;
                } else {
                    result += input.sliced(dollar, i + 1 - dollar);
                    scan = Scan::Text;
                }
                break;
            case Scan::Name:
                if (isNameCharacter(c))
                    break;
                scan = Scan::Text;
                if (const QString value = environment.value(input.sliced(nameStart, i - nameStart)); !value.isEmpty()) {
                    result += value;
                    // The character that ended the name may start the next variable.
                    --i;
                } else {
                    result += input.sliced(dollar, i + 1 - dollar);
                }
                break;
            case Scan::BracedName:
                // Up to the closing brace everything belongs to the name, spaces and dollar signs
                // included.
                if (c == u'}') {
                    // In "${HOME}" the brace is at 6: the name is the four characters from 2,
                    // while the text as written runs to 7.
                    result += expansion(i, i + 1);
                    scan = Scan::Text;
                }
                break;
        }
    }

    switch (scan) {
        case Scan::Name:
            result += expansion(input.size(), input.size());
            break;
        // No name was completed, so the tail from the dollar sign on is copied; the text before it
        // is already in the result.
        case Scan::AfterDollar:
        case Scan::BracedName:
            result += input.sliced(dollar);
            break;
        case Scan::Text:
            break;
    }
    return result;
}
