#include "Commandline.h"

namespace Commandline {
QStringList splitArgs(const QString& args)
{
    QStringList result;
    QString current;
    QChar quote;
    bool escaped = false;
    for (const QChar c : args) {
        if (quote.isNull()) {
            if (c == ' ') {
                if (!current.isEmpty())
                    result.append(current);
                current.clear();
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else {
                current.append(c);
            }
        } else if (escaped) {
            current.append(c);
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == quote) {
            quote = QChar();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}
}  // namespace Commandline
