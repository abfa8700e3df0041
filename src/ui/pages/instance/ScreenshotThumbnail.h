#pragma once

#include <QIcon>
#include <QImage>
#include <QRunnable>
#include <QString>
#include <memory>

#include "ui/pages/instance/RWStorage.h"
#include "ui/pages/instance/ThumbnailingResult.h"

// Makes one screenshot thumbnail on a pool thread and stores it. Every run ends in exactly one result
// signal, so the model always learns that the job is over.
class ThumbnailRunnable final : public QRunnable
{
public:
    static constexpr int thumbnailSize = 256;

    ThumbnailRunnable(QString path, std::shared_ptr<RWStorage<QString, QIcon>> cache);
    ~ThumbnailRunnable() override = default;
    Q_DISABLE_COPY_MOVE(ThumbnailRunnable)

    void run() override;

    // The image scaled to 256 on its long side (through 512 with the fast transformation first) and
    // centred on a transparent 256 x 256 square.
    static QImage makeThumbnail(const QImage& image);

    ThumbnailingResult resultEmitter;

private:
    QString m_path;
    std::shared_ptr<RWStorage<QString, QIcon>> m_cache;
};
