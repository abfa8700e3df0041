#include "HttpDate.h"

#include <QRegularExpression>
#include <QStringList>

namespace Net {
namespace {
int httpDateMonthFromName(const QString& name)
{
    static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return months.indexOf(name) + 1;
}

QDateTime httpDateFromParts(int year, const QString& month, const QRegularExpressionMatch& m, int day, int timeAt)
{
    const QDate date(year, httpDateMonthFromName(month), day);
    const QTime time(m.captured(timeAt).toInt(), m.captured(timeAt + 1).toInt(), m.captured(timeAt + 2).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}
}  // namespace

QDateTime parseHttpDate(const QString& text)
{
    const QString value = text.trimmed();
    // The weekday is not checked: the date itself says which day it was.
    static const QRegularExpression imfFixdate(
        R"(^[A-Za-z]{3}, (\d{2}) ([A-Za-z]{3}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)");
    static const QRegularExpression rfc850(R"(^[A-Za-z]+, (\d{2})-([A-Za-z]{3})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) GMT$)");
    static const QRegularExpression asctime(
        R"(^[A-Za-z]{3} ([A-Za-z]{3}) +(\d{1,2}) (\d{2}):(\d{2}):(\d{2}) (\d{4})$)");

    if (const auto m = imfFixdate.match(value); m.hasMatch())
        return httpDateFromParts(m.captured(3).toInt(), m.captured(2), m, m.captured(1).toInt(), 4);
    if (const auto m = rfc850.match(value); m.hasMatch()) {
        // A two-digit year that would lie more than 50 years ahead belongs to the past century.
        const int thisYear = QDateTime::currentDateTimeUtc().date().year();
        int year = thisYear - thisYear % 100 + m.captured(3).toInt();
        if (year > thisYear + 50)
            year -= 100;
        return httpDateFromParts(year, m.captured(2), m, m.captured(1).toInt(), 4);
    }
    if (const auto m = asctime.match(value); m.hasMatch())
        return httpDateFromParts(m.captured(6).toInt(), m.captured(1), m, m.captured(2).toInt(), 3);
    return {};
}
}  // namespace Net
