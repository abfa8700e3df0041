#pragma once

#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

namespace StringUtils {
// "Human" ordering: digit runs compare as numbers, white space is skipped.
int naturalCompare(const QString& s1, const QString& s2, Qt::CaseSensitivity cs);

// Elides folders of a long address's path so status texts stay short.
QString truncateUrlHumanFriendly(const QUrl& url, int max_len, bool hard_limit = false);

QString humanReadableFileSize(double bytes, bool use_si = false, int decimal_points = 1);

// 32 lower-case hexadecimal digits, new each call.
QString getRandomAlphaNumeric();

QPair<QString, QString> splitFirst(const QString& s, const QString& sep, Qt::CaseSensitivity cs = Qt::CaseSensitive);
QPair<QString, QString> splitFirst(const QString& s, QChar sep, Qt::CaseSensitivity cs = Qt::CaseSensitive);
QPair<QString, QString> splitFirst(const QString& s, const QRegularExpression& re);

// True for text of one or more hexadecimal digits, in either case, and nothing else: a digest's form.
bool isHexDigits(const QString& text);

// True for any C0 or C1 control character (line feeds, carriage returns, NUL ...).
bool holdsControlCharacter(const QString& text);

// Keeps an image right after a bullet list out of the list in Qt's rich-text renderer.
QString htmlListPatch(QString htmlStr);

// The text without one trailing slash, for joining addresses.
QString withoutTrailingSlash(QString address);
}  // namespace StringUtils
