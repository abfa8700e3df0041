#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTextObjectInterface>
#include <QUrl>
#include <memory>

#include "net/MetaEntry.h"
#include "net/NetJob.h"

class QTextDocument;
namespace Net {
class Context;
}  // namespace Net

// The handler of a rich-text document's image objects: each image named by web address is downloaded into
// the download cache once it is painted, fitted to the text column and put in place of its tag. Until it
// has arrived (and when it cannot be fetched) it takes no room.
class VariableSizedImageObject final : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
    Q_DISABLE_COPY_MOVE(VariableSizedImageObject)
public:
    // What one started download puts back into the document.
    struct ImageMetadata
    {
        int posInDocument = 0;
        QUrl url;
        QImage image;
        int width = 0;
        int height = 0;
        // The description the request was made for; see flush().
        quint64 generation = 0;
    };

    // Bigger replies and images stay invisible, as failed ones do.
    static constexpr qint64 maxImageBytes = 8 * 1024 * 1024;
    static constexpr qint64 maxImagePixels = 16'000'000;
    // Larger images are scaled to their shown size on the pool.
    static constexpr qint64 maxPaintScaledPixels = 512 * 512;

    explicit VariableSizedImageObject(QObject* parent = nullptr);
    ~VariableSizedImageObject() override;

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter,
                    const QRectF& rect,
                    QTextDocument* doc,
                    int posInDocument,
                    const QTextFormat& format) override;

    // The download cache base the images are stored under.
    void setMetaEntry(const QString& base) { m_metaEntry = base; }
    // Downloads run with this context's network and cache (not owned); without one no image is fetched.
    void setNetContext(const Net::Context* net) { m_net = net; }

    // The cache file of an image address.
    static QString cacheKey(const QUrl& url);

public Q_SLOTS:
    // Forgets the running downloads: results of requests made before this call are not applied.
    void flush();

private:
    void loadImage(QTextDocument* doc, const std::shared_ptr<ImageMetadata>& meta);
    void fetchImage(const QPointer<QTextDocument>& document,
                    const std::shared_ptr<ImageMetadata>& meta,
                    const MetaEntry::Ptr& entry);
    void decodeAndApply(const QPointer<QTextDocument>& doc,
                        const std::shared_ptr<ImageMetadata>& meta,
                        const QString& path);
    void applyResult(const QPointer<QTextDocument>& doc,
                     const std::shared_ptr<ImageMetadata>& meta,
                     const QImage& image);
    void parseImage(QTextDocument* doc, const std::shared_ptr<ImageMetadata>& meta);
    // The image at the shown size, kept until that size changes; a large one is scaled on the pool, and the
    // document repainted once it is.
    QImage shownForm(QTextDocument* doc, const QImage& image, QSize size);
    // One scale of a large image at a time: a resize asks for many sizes, and only the last is wanted.
    void startScaling(QTextDocument* doc, const QImage& image, QSize size);
    // Whether a result may still go where its request was made.
    bool isCurrent(QTextDocument* doc, const ImageMetadata& meta) const;

    QString m_metaEntry;
    QSet<QUrl> m_loadingUrls;
    quint64 m_generation = 0;
    const Net::Context* m_net = nullptr;
    QHash<NetJob*, NetJob::Ptr> m_jobs;
    struct ShownForm
    {
        QImage image;
        // The size being scaled to on the pool, if any, and the size the last paint asked for.
        QSize scalingTo;
        QSize wanted;
    };
    // By the loaded image's cache key.
    QHash<qint64, ShownForm> m_shownForms;
};
