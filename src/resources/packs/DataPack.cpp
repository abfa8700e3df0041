/*
 * Holds what is known of a data pack (formats, description, image) and turns its format numbers
 * into game versions for display and filtering. The formats and the description are shared between
 * threads under one lock, and readers work on copies taken under it. The image is kept apart in
 * its own cache, from which it can be evicted and then has to be read from disk again. The version
 * table links the rest: the filter and the display text both go through lookUp.
 */
#include "DataPack.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include "resources/DataPackUtils.h"
#include "resources/PixmapCache.h"

namespace {
// One format with the first and last game version that use it; the two are equal when a single
// version does.
struct DataPackFormatRow
{
    PackFormat format;
    const char* first;
    const char* last;
};

// Turns the rows into a table keyed by format. Each format must appear once, since inserting a key
// again would replace the earlier versions.
PackFormatTable buildDataPackTable()
{
    // A format is a major and a minor number, and rows that share the major are separate entries:
    // 83.0 stands for 25w32a, 83.1 for 25w33a.
    static constexpr DataPackFormatRow rows[] = {
        {{4, 0}, "1.13", "1.14.4"},
        {{5, 0}, "1.15", "1.16.1"},
        {{6, 0}, "1.16.2", "1.16.5"},
        {{7, 0}, "1.17", "1.17.1"},
        {{8, 0}, "1.18", "1.18.1"},
        {{9, 0}, "1.18.2", "1.18.2"},
        {{10, 0}, "1.19", "1.19.3"},
        {{11, 0}, "23w03a", "23w05a"},
        {{12, 0}, "1.19.4", "1.19.4"},
        {{13, 0}, "23w12a", "23w14a"},
        {{14, 0}, "23w16a", "23w17a"},
        {{15, 0}, "1.20", "1.20.1"},
        {{16, 0}, "23w31a", "23w31a"},
        {{17, 0}, "23w32a", "23w35a"},
        {{18, 0}, "1.20.2", "1.20.2"},
        {{19, 0}, "23w40a", "23w40a"},
        {{20, 0}, "23w41a", "23w41a"},
        {{21, 0}, "23w42a", "23w42a"},
        {{22, 0}, "23w43a", "23w43b"},
        {{23, 0}, "23w44a", "23w44a"},
        {{24, 0}, "23w45a", "23w45a"},
        {{25, 0}, "23w46a", "23w46a"},
        {{26, 0}, "1.20.3", "1.20.4"},
        {{27, 0}, "23w51a", "23w51b"},
        {{28, 0}, "24w03a", "24w03b"},
        {{29, 0}, "24w04a", "24w04a"},
        {{30, 0}, "24w05a", "24w05b"},
        {{31, 0}, "24w06a", "24w06a"},
        {{32, 0}, "24w07a", "24w07a"},
        {{33, 0}, "24w09a", "24w09a"},
        {{34, 0}, "24w10a", "24w10a"},
        {{35, 0}, "24w11a", "24w11a"},
        {{36, 0}, "24w12a", "24w12a"},
        {{37, 0}, "24w13a", "24w13a"},
        {{38, 0}, "24w14a", "24w14a"},
        {{39, 0}, "1.20.5-pre1", "1.20.5-pre1"},
        {{40, 0}, "1.20.5-pre2", "1.20.5-pre2"},
        {{41, 0}, "1.20.5", "1.20.6"},
        {{42, 0}, "24w18a", "24w18a"},
        {{43, 0}, "24w19a", "24w19b"},
        {{44, 0}, "24w20a", "24w20a"},
        {{45, 0}, "24w21a", "24w21b"},
        {{46, 0}, "1.21-pre1", "1.21-pre1"},
        {{47, 0}, "1.21-pre2", "1.21-pre2"},
        {{48, 0}, "1.21", "1.21.1"},
        {{49, 0}, "24w33a", "24w33a"},
        {{50, 0}, "24w34a", "24w34a"},
        {{51, 0}, "24w35a", "24w35a"},
        {{52, 0}, "24w36a", "24w36a"},
        {{53, 0}, "24w37a", "24w37a"},
        {{54, 0}, "24w38a", "24w38a"},
        {{55, 0}, "24w39a", "24w39a"},
        {{56, 0}, "24w40a", "24w40a"},
        {{57, 0}, "1.21.2", "1.21.3"},
        {{58, 0}, "24w44a", "24w44a"},
        {{59, 0}, "24w45a", "24w45a"},
        {{60, 0}, "24w46a", "1.21.4-pre1"},
        {{61, 0}, "1.21.4", "1.21.4"},
        {{62, 0}, "25w02a", "25w02a"},
        {{63, 0}, "25w03a", "25w03a"},
        {{64, 0}, "25w04a", "25w04a"},
        {{65, 0}, "25w05a", "25w05a"},
        {{66, 0}, "25w06a", "25w06a"},
        {{67, 0}, "25w07a", "25w07a"},
        {{68, 0}, "25w08a", "25w08a"},
        {{69, 0}, "25w09a", "25w09b"},
        {{70, 0}, "25w10a", "1.21.5-pre1"},
        {{71, 0}, "1.21.5", "1.21.5"},
        {{72, 0}, "25w15a", "25w15a"},
        {{73, 0}, "25w16a", "25w16a"},
        {{74, 0}, "25w17a", "25w17a"},
        {{75, 0}, "25w18a", "25w18a"},
        {{76, 0}, "25w19a", "25w19a"},
        {{77, 0}, "25w20a", "25w20a"},
        {{78, 0}, "25w21a", "25w21a"},
        {{79, 0}, "1.21.6-pre1", "1.21.6-pre2"},
        {{80, 0}, "1.21.6", "1.21.6"},
        {{81, 0}, "1.21.7", "1.21.8"},
        {{82, 0}, "25w31a", "25w31a"},
        {{83, 0}, "25w32a", "25w32a"},
        {{83, 1}, "25w33a", "25w33a"},
        {{84, 0}, "25w34a", "25w34b"},
        {{85, 0}, "25w35a", "25w35a"},
        {{86, 0}, "25w36a", "25w36b"},
        {{87, 0}, "25w37a", "1.21.9-pre1"},
        {{87, 1}, "1.21.9-pre1", "1.21.9-pre1"},
        {{88, 0}, "1.21.9", "1.21.10"},
        {{89, 0}, "25w41a", "25w41a"},
        {{90, 0}, "25w42a", "25w42a"},
        {{91, 0}, "25w43a", "25w43a"},
        {{92, 0}, "25w44a", "25w44a"},
        {{93, 0}, "25w45a", "25w45a"},
        {{93, 1}, "25w46a", "25w46a"},
        {{94, 0}, "1.21.11-pre1", "1.21.11-pre3"},
        {{94, 1}, "1.21.11-pre4", "1.21.11"},
        {{95, 0}, "26.1-snap1", "26.1-snap1"},
        {{96, 0}, "26.1-snap2", "26.1-snap2"},
        {{97, 0}, "26.1-snap3", "26.1-snap3"},
        {{97, 1}, "26.1-snap4", "26.1-snap4"},
        {{98, 0}, "26.1-snap5", "26.1-snap5"},
        {{99, 0}, "26.1-snap6", "26.1-snap6"},
        {{99, 1}, "26.1-snap7", "26.1-snap7"},
        {{99, 2}, "26.1-snap8", "26.1-snap9"},
        {{99, 3}, "26.1-snap10", "26.1-snap10"},
        {{100, 0}, "26.1-snap11", "26.1-snap11"},
    };
    PackFormatTable table;
    for (const DataPackFormatRow& row : rows)
        table.insert(row.format, {Version(QString::fromLatin1(row.first)), Version(QString::fromLatin1(row.last))});
    return table;
}

// Leaves out a minor number of zero: {83, 0} gives "83" and {83, 1} gives "83.1".
QString formatText(PackFormat format)
{
    return format.second == 0 ? QString::number(format.first) : QString("%1.%2").arg(format.first).arg(format.second);
}
}  // namespace

DataPack::DataPack(QObject* parent) : Resource(parent) {}

DataPack::DataPack(const QFileInfo& file) : Resource(file) {}

// The three values are replaced together under the lock, so a reader on another thread can't see
// the new number beside an old range.
void DataPack::setPackFormat(int packFormat, PackFormat minFormat, PackFormat maxFormat)
{
    QMutexLocker lock(&m_dataLock);
    m_formats = {packFormat, minFormat, maxFormat};
}

void DataPack::setDescription(const QString& description)
{
    QMutexLocker lock(&m_dataLock);
    m_description = description;
}

void DataPack::setImage(const QImage& image) const
{
    m_image.store(image);
}

// Gives a null pixmap when the cache doesn't have the image. An eviction is logged and counted,
// but nothing is read from disk here; imageRead supplies the function for that.
QPixmap DataPack::image(QSize size, Qt::AspectRatioMode mode) const
{
    QPixmap pixmap;
    const PackImage::Lookup lookup = m_image.find(&pixmap);
    if (lookup == PackImage::Lookup::Evicted) {
        qDebug() << "Data Pack" << name() << "Had it's image evicted from the cache. reloading...";
        PixmapCache::markCacheMissByEviciton();
    }
    return lookup == PackImage::Lookup::Found ? m_image.scaled(pixmap, size, mode) : QPixmap();
}

// The path and type are copied into the returned function, so it doesn't touch the pack and can
// run on another thread or after the pack is gone. The result is empty when no image is wanted,
// and must be tested before it is called.
std::function<QImage()> DataPack::imageRead() const
{
    if (!m_image.wanted())
        return {};
    return [path = fileinfo().filePath(), type = type()] { return DataPackUtils::readImage(path, type); };
}

// The other readers of the formats come through here. Code that needs more than one of the values
// should take this copy once, since separate calls could straddle a change.
DataPack::Formats DataPack::formats() const
{
    QMutexLocker lock(&m_dataLock);
    return m_formats;
}

int DataPack::packFormat() const
{
    return formats().pack;
}

PackFormat DataPack::minFormat() const
{
    return formats().min;
}

PackFormat DataPack::maxFormat() const
{
    return formats().max;
}

QString DataPack::description() const
{
    QMutexLocker lock(&m_dataLock);
    return m_description;
}

// Zero means a number was not given. A pack is valid with a single format or with both ends of a
// range: a minimum of 88 without a maximum is not enough.
bool DataPack::valid() const
{
    const Formats current = formats();
    return current.pack != 0 || (current.min.first != 0 && current.max.first != 0);
}

// A resource that is not a data pack counts as format 0 here, as does a pack that gives only a
// range, so both sort alongside packs without a format.
int DataPack::compare(const Resource& other, SortType type) const
{
    if (type == SortType::PACK_FORMAT) {
        const auto* pack = qobject_cast<const DataPack*>(&other);
        return threeWay(packFormat(), pack ? pack->packFormat() : 0);
    }
    return Resource::compare(other, type);
}

// Goes from the pack's own text to its format number, then to the versions behind its formats, and
// falls back to the general filter only when none of these match.
bool DataPack::applyFilter(const QRegularExpression& filter) const
{
    if (filter.match(description()).hasMatch())
        return true;
    const Formats current = formats();
    if (filter.match(QString::number(current.pack)).hasMatch())
        return true;
    const PackFormatTable table = mappings();
    // Only the two ends of a version range are compared. Format 4 covers 1.13 to 1.14.4, so a
    // filter for "1.14.1" finds no match through it. Formats that are unset or not in the table
    // give empty versions and are skipped.
    for (const PackFormat& format : {PackFormat{current.pack, 0}, current.min, current.max}) {
        const auto versions = lookUp(format, table);
        if (versions.first.isEmpty())
            continue;
        if (filter.match(versions.first.toString()).hasMatch() || filter.match(versions.second.toString()).hasMatch())
            return true;
    }
    return Resource::applyFilter(filter);
}

// The static is initialised once even if several threads come here first, and is not changed
// afterwards.
PackFormatTable DataPack::mappings() const
{
    // Built at the first look, not at every start of the program.
    static const PackFormatTable table = buildDataPackTable();
    return table;
}

// Needs an exact match of major and minor: there is no nearest row, so 83.2 gives the same empty
// pair as an unset format. Callers tell this by testing a version for emptiness.
std::pair<Version, Version> DataPack::lookUp(PackFormat format, const PackFormatTable& table)
{
    if (format.first == 0)
        return std::pair<Version, Version>();
    const auto row = table.constFind(format);
    return row == table.constEnd() ? std::pair<Version, Version>() : *row;
}

// A single format takes precedence over a range. Format 15 gives "15 (1.20 - 1.20.1)", and a
// number the table doesn't hold is shown bare.
QString DataPack::packFormatStr() const
{
    const Formats current = formats();
    const PackFormatTable table = mappings();
    if (current.pack != 0) {
        const auto versions = lookUp({current.pack, 0}, table);
        if (versions.first.isEmpty())
            return QString::number(current.pack);
        return QString("%1 (%2 - %3)").arg(current.pack).arg(versions.first.toString(), versions.second.toString());
    }
    // The range runs from the first version of the lowest format to the last version of the
    // highest: 88.0 to 94.1 gives "[88 - 94.1] (1.21.9 - 1.21.11)". If either end is not in the
    // table, the whole range is shown as unrecognized.
    const auto lowest = lookUp(current.min, table);
    const auto highest = lookUp(current.max, table);
    if (lowest.first.isEmpty() || highest.second.isEmpty())
        return QCoreApplication::translate("DataPack", "Unrecognized");
    return QString("[%1 - %2] (%3 - %4)")
        .arg(formatText(current.min), formatText(current.max), lowest.first.toString(), highest.second.toString());
}
