#include "StringUtils.h"

#include <QUuid>
#include <algorithm>
#include <cmath>

namespace StringUtils {
namespace {
const QStringList s_units_si = {"KB", "MB", "GB", "TB"};
const QStringList s_units_kibi = {"KiB", "MiB", "GiB", "TiB"};

QChar charAt(const QString& s, qsizetype i)
{
    return i < s.size() ? s.at(i) : QChar(0);
}

QString shortUrl(const QUrl& url, const QStringList& folders, const QString& file)
{
    QString result = url.scheme() + "://" + url.host(QUrl::FullyDecoded) + '/';
    if (!folders.isEmpty())
        result += folders.join('/') + '/';
    result += ".../" + file;
    if (url.hasQuery())
        result += '?' + url.query();
    return result;
}
}  // namespace

int naturalCompare(const QString& s1, const QString& s2, Qt::CaseSensitivity cs)
{
    qsizetype p1 = 0;
    qsizetype p2 = 0;
    while (p2 <= s2.size()) {
        while (charAt(s1, p1).isSpace())
            ++p1;
        while (charAt(s2, p2).isSpace())
            ++p2;
        QChar c1 = charAt(s1, p1);
        QChar c2 = charAt(s2, p2);

        if (c1.isDigit() && c2.isDigit()) {
            while (c1.digitValue() == 0)
                c1 = charAt(s1, ++p1);
            while (c2.digitValue() == 0)
                c2 = charAt(s2, ++p2);

            int bias = 0;
            for (qsizetype i = 0;; ++i) {
                const QChar d1 = charAt(s1, p1 + i);
                const QChar d2 = charAt(s2, p2 + i);
                const bool digit1 = d1.isDigit();
                const bool digit2 = d2.isDigit();
                if (!digit1 && !digit2)
                    break;
                if (!digit2)
                    return 1;
                if (!digit1)
                    return -1;
                if (bias == 0) {
                    if (d1.digitValue() < d2.digitValue())
                        bias = -1;
                    else if (d1.digitValue() > d2.digitValue())
                        bias = 1;
                }
            }
            if (bias != 0)
                return bias;
        }

        if (cs == Qt::CaseInsensitive) {
            c1 = c1.toLower();
            c2 = c2.toLower();
        }
        const int order = QString::localeAwareCompare(QString(c1), QString(c2));
        if (order < 0)
            return -1;
        if (order > 0)
            return 1;

        ++p1;
        ++p2;
        if (p1 > s1.size())
            break;
    }
    return QString::compare(s1, s2, cs);
}

QString truncateUrlHumanFriendly(const QUrl& url, int max_len, bool hard_limit)
{
    const QString display =
        url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    if (display.size() <= max_len)
        return display;

    QStringList folders = url.path(QUrl::FullyDecoded).split('/');
    const QString file = folders.takeLast();
    if (!folders.isEmpty() && folders.first().isEmpty())
        folders.removeFirst();
    if (!folders.isEmpty())
        folders.removeLast();

    QString result = shortUrl(url, folders, file);
    while (result.size() > max_len && !folders.isEmpty()) {
        folders.removeLast();
        result = shortUrl(url, folders, file);
    }
    if (hard_limit && result.size() > max_len)
        result = result.left(std::max(0, max_len - 3)) + "...";
    return result;
}

QString humanReadableFileSize(double bytes, bool use_si, int decimal_points)
{
    const QStringList& units = use_si ? s_units_si : s_units_kibi;
    const double step = use_si ? 1000.0 : 1024.0;
    const double scale = std::pow(10.0, decimal_points);

    qsizetype unit = 0;
    double value = bytes / step;
    while (unit + 1 < units.size() && std::round(std::abs(value) * scale) / scale >= step) {
        value /= step;
        ++unit;
    }
    return QString::number(value, 'f', 2) + ' ' + units.at(unit);
}

QString getRandomAlphaNumeric()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QPair<QString, QString> splitFirst(const QString& s, const QString& sep, Qt::CaseSensitivity cs)
{
    const qsizetype index = s.indexOf(sep, 0, cs);
    if (index < 0)
        return {s, QString()};
    return {s.left(index), s.mid(index + sep.size())};
}

QPair<QString, QString> splitFirst(const QString& s, QChar sep, Qt::CaseSensitivity cs)
{
    const qsizetype index = s.indexOf(sep, 0, cs);
    if (index < 0)
        return {s, QString()};
    return {s.left(index), s.mid(index + 1)};
}

QPair<QString, QString> splitFirst(const QString& s, const QRegularExpression& re)
{
    const QRegularExpressionMatch match = re.match(s);
    if (!match.hasMatch())
        return {s, QString()};
    return {s.left(match.capturedStart()), s.mid(match.capturedEnd())};
}

QString htmlListPatch(QString htmlStr)
{
    static const QRegularExpression s_ulMatcher(QStringLiteral("<\\s*/\\s*ul\\s*>"));
    qsizetype pos = htmlStr.indexOf(s_ulMatcher);
    while (pos != -1) {
        const qsizetype tagEnd = htmlStr.indexOf('>', pos);
        if (tagEnd == -1)
            break;
        const qsizetype imgPos = htmlStr.indexOf("<img ", tagEnd);
        if (imgPos == -1)
            break;
        if (htmlStr.mid(tagEnd + 1, imgPos - tagEnd - 1).trimmed().isEmpty())
            htmlStr.insert(tagEnd + 1, "<br>");
        pos = htmlStr.indexOf(s_ulMatcher, tagEnd);
    }
    return htmlStr;
}

bool isHexDigits(const QString& text)
{
    const auto hexDigit = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), hexDigit);
}

bool holdsControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
QString withoutTrailingSlash(QString address)
{
    if (address.endsWith('/'))
        address.chop(1);
    return address;
}

}  // namespace StringUtils
