/*
 * Picks a built-in background by id, with a seasonal suffix near certain days.
 */
#include "BasicCatPack.h"

QString BasicCatPack::path(const QDate& date) const
{
    const int year = date.year();
    auto near = [&date](const QDate& day, qint64 days) { return qAbs(date.daysTo(day)) <= days; };

    QString path = QString(":/backgrounds/%1").arg(m_id);
    // The order decides overlaps: October 27 to November 4 is "-spooky", though "-bday" spans
    // October 20 to November 13.
    if (near(QDate(year, 12, 25), 4))
        path += "-xmas";
    else if (near(QDate(year, 10, 31), 4))
        path += "-spooky";
    else if (near(QDate(year, 11, 1), 12))
        path += "-bday";
    return path;
}
