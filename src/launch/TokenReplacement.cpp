#include "TokenReplacement.h"

#include <QRegularExpression>

QString replaceTokensIn(const QString& text, const TokenMapping& mapping)
{
    // Lazy, so a token stops at its own closing brace instead of the last one on the line.
    static const QRegularExpression tokenPattern(QStringLiteral("\\$\\{(.+)\\}"),
                                                 QRegularExpression::InvertedGreedinessOption);
    QString result;
    qsizetype previousEnd = 0;
    QRegularExpressionMatchIterator matches = tokenPattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(previousEnd, match.capturedStart() - previousEnd);
        result += mapping.value(match.captured(1));
        previousEnd = match.capturedEnd();
    }
    result += QStringView(text).mid(previousEnd);
    return result;
}
