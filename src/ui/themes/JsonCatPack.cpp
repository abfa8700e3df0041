/*
 * Turns a cat pack's manifest into a default path and a list of dated variants, then answers which
 * picture belongs to a date. The constructor does all the parsing and path checking, so path()
 * works on confined paths and limited dates. Variants carry no year; path() places them in the
 * year of the date asked about. When none matches, the default is used, and if that is a folder it
 * is listed anew at each call.
 */
#include "JsonCatPack.h"

#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <cmath>

#include "filesystem/ConfinedPath.h"
#include "filesystem/JsonFile.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"

namespace {
int catPackDateField(const QJsonObject& date, const QString& key)
{
    const QJsonValue value = date.value(key);
    if (!value.isDouble())
        return 1;
    const double number = value.toDouble();
    // Whole numbers within int range only, so the cast below is always defined.
    if (number != std::floor(number) || number < INT_MIN || number > INT_MAX)
        return 1;
    return int(number);
}

// Pack files are named by the manifest, which comes from outside: keep them inside the pack folder.
QString catPackFileInside(const QString& packFolder, const QString& relative)
{
    const FS::ConfinedPath inside(packFolder, relative);
    if (!inside.isValid())
        throw Json::JsonException(QString("Catpack path %1 leaves the pack folder: %2").arg(relative, inside.reason()));
    return inside.path();
}
}  // namespace

PartialDate partialDate(const QJsonObject& date)
{
    PartialDate result;
    result.month = std::clamp(catPackDateField(date, "month"), 1, 12);
    result.day = std::clamp(catPackDateField(date, "day"), 1, 31);
    return result;
}

// A variant ending on day 31 of month 2 ends on 28 February, or 29 in a leap year. The month must
// be 1 to 12, which partialDate() guarantees; otherwise the first of the month is no valid date to
// take a length from.
QDate ensureDay(int year, int month, int day)
{
    const int length = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::min(day, length));
}

JsonCatPack::JsonCatPack(const QFileInfo& manifest) : BasicCatPack(manifest.dir().dirName())
{
    MainThreadCheck::warnIfMain("reading a cat pack's manifest");
    const QString packFolder = QDir::cleanPath(manifest.absoluteDir().absolutePath());
    const QJsonDocument document = Json::requireDocument(manifest.absoluteFilePath(), "CatPack JSON file");
    const QJsonObject root = document.object();

    m_name = Json::requireIsType<QString>(root, "name", "Catpack name");
    m_defaultPath = catPackFileInside(packFolder, Json::requireIsType<QString>(root, "default", "Default Cat"));

    const QJsonArray variants = root.value("variants").toArray();
    // Manifest order is kept, and it matters: path() returns the first variant whose period holds
    // the date, so an earlier one wins where periods overlap.
    for (const QJsonValue& value : variants) {
        const QJsonObject variant = value.toObject();
        Variant entry;
        entry.path = catPackFileInside(packFolder, Json::requireIsType<QString>(variant, "path", "Variant path"));
        entry.startTime = partialDate(Json::requireIsType<QJsonObject>(variant, "startTime", "Variant startTime"));
        entry.endTime = partialDate(Json::requireIsType<QJsonObject>(variant, "endTime", "Variant endTime"));
        m_variants.append(entry);
    }
}

QString JsonCatPack::path(const QDate& date) const
{
    const int year = date.year();
    for (const auto& variant : m_variants) {
        QDate start = ensureDay(year, variant.startTime.month, variant.startTime.day);
        QDate end = ensureDay(year, variant.endTime.month, variant.endTime.day);
        if (start > end) {  // the period runs across the new year
            // For 20 December to 5 January, a date of 28 December lies past the end, so the end
            // moves to next January; on 3 January the start moves to last December instead. On 1
            // June the end moves too, but the start is still ahead and nothing matches.
            if (end < date)
                end = end.addYears(1);
            else
                start = start.addYears(-1);
        }
        if (start <= date && date <= end)
            return variant.path;
    }

    MainThreadCheck::warnIfMain("looking for a cat pack's picture");
    const QFileInfo defaultInfo(m_defaultPath);
    // Anything that is not a folder is returned as it stands, even when no such file exists.
    if (!defaultInfo.isDir())
        return m_defaultPath;

    const QFileInfoList files = QDir(m_defaultPath).entryInfoList(catPackImageFilters(), QDir::Files, QDir::Name);
    if (files.isEmpty())
        return QString();
    // The name order makes the daily turn repeatable: with 3 pictures, day 5 of the year gives
    // index 4 % 3 = 1, the second. Day 1 gives index 0.
    qsizetype index = (date.dayOfYear() - 1) % files.size();
    // A folder called "random", in any case, draws a new picture at each call, so two calls on one
    // day may differ.
    if (defaultInfo.fileName().compare("random", Qt::CaseInsensitive) == 0)
        index = QRandomGenerator::global()->bounded(files.size());
    return files.at(index).absoluteFilePath();
}
