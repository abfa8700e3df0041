#pragma once

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <functional>
#include <utility>

#include "resources/Resource.h"
#include "resources/packs/PackImage.h"
#include "util/Version.h"

// A pack format as (major, minor); (0, 0) means none.
using PackFormat = std::pair<int, int>;
// The first and last game version of each pack format.
using PackFormatTable = QMap<PackFormat, std::pair<Version, Version>>;

// A data pack: its formats and description from "pack.mcmeta" and its image from "pack.png". The readers fill it
// through the setters, which take the data lock; the image lives in the shared pixmap cache.
class DataPack : public Resource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPack)
public:
    using Ptr = shared_qobject_ptr<DataPack>;

    explicit DataPack(QObject* parent = nullptr);
    explicit DataPack(const QFileInfo& file);

    void setPackFormat(int packFormat, PackFormat minFormat, PackFormat maxFormat);
    void setDescription(const QString& description);
    void setImage(const QImage& image) const;
    // The cached image at `size` (0 by 0: as stored), or null; it never reads the pack. One the cache dropped stays
    // null until imageRead's read is stored.
    QPixmap image(QSize size, Qt::AspectRatioMode mode = Qt::KeepAspectRatio) const;
    // The read that brings back the image the cache was found to have dropped, for the pool, with copies of the
    // pack's file; empty while none is wanted.
    std::function<QImage()> imageRead() const;

    int packFormat() const;
    PackFormat minFormat() const;
    PackFormat maxFormat() const;
    QString description() const;

    bool valid() const override;
    int compare(const Resource& other, SortType type) const override;
    bool applyFilter(const QRegularExpression& filter) const override;
    // The pack-format table of this kind of pack.
    virtual PackFormatTable mappings() const;

    // "15 (1.20 - 1.20.1)", "[94.1 - 99.3] (1.21.11-pre4 - 26.1-snap10)", the bare number, or "Unrecognized".
    QString packFormatStr() const;

    // The table's versions of a format; an empty pair for major 0 or a format without a row of its own.
    static std::pair<Version, Version> lookUp(PackFormat format, const PackFormatTable& table);

private:
    struct Formats
    {
        int pack = 0;
        PackFormat min{0, 0};
        PackFormat max{0, 0};
    };
    Formats formats() const;

    mutable QMutex m_dataLock;
    Formats m_formats;
    QString m_description;
    mutable PackImage m_image;
};
