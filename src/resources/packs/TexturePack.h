#pragma once

#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <functional>

#include "resources/Resource.h"
#include "resources/packs/PackImage.h"

// A texture pack of the game's versions before resource packs: the text of "pack.txt" and the image of
// "pack.png". Valid once it has a description.
class TexturePack final : public Resource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePack)
public:
    using Ptr = shared_qobject_ptr<TexturePack>;

    explicit TexturePack(QObject* parent = nullptr);
    explicit TexturePack(const QFileInfo& file);

    void setDescription(const QString& description);
    void setImage(const QImage& image) const;
    // The cached image at `size` (0 by 0: as stored), or null; it never reads the pack. One the cache dropped stays
    // null until imageRead's read is stored.
    QPixmap image(QSize size, Qt::AspectRatioMode mode = Qt::KeepAspectRatio) const;
    // The read that brings back the image the cache was found to have dropped, for the pool, with copies of the
    // pack's file; empty while none is wanted.
    std::function<QImage()> imageRead() const;
    QString description() const;

    bool valid() const override;

private:
    mutable QMutex m_dataLock;
    QString m_description;
    mutable PackImage m_image;
};
