#pragma once

#include <QImage>
#include <QMutex>
#include <QPixmap>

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
    // The cached image at `size` (0 by 0: as stored), reloaded from the pack once when the cache dropped it.
    QPixmap image(QSize size, Qt::AspectRatioMode mode = Qt::KeepAspectRatio) const;
    QString description() const;

    bool valid() const override;

private:
    mutable QMutex m_dataLock;
    QString m_description;
    mutable PackImage m_image;
};
