/*
 * Downloads the images of a rich-text document when they are first painted and writes them into
 * the document. drawObject starts a request, loadImage looks up the cache entry, fetchImage runs
 * the download, decodeAndApply decodes on the pool, and applyResult stores the image in the format
 * of its character, where intrinsicSize and later paints find it. The document can change between
 * these steps, so isCurrent is asked again before a result moves on. m_loadingUrls holds back a
 * second request for an address under way, and flush makes earlier requests stale by raising
 * m_generation.
 */
#include "VariableSizedImageObject.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <cmath>

#include "net/ApiDownload.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/Validator.h"
#include "net/WebAddress.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace {
// Marks an image object as settled. A failed image carries the property too, with a null image, so
// its presence and not its content tells whether a request is still needed.
constexpr int g_loadedImageProperty = QTextFormat::UserProperty + 1;

// Cuts a reply off once it outgrows what a description image may be.
class DescriptionImageSizeLimit final : public Net::Validator
{
public:
    bool init(QNetworkRequest&) override
    {
        // Counting starts over with each request, so bytes of an earlier attempt do not use up the
        // limit.
        m_bytes = 0;
        return true;
    }
    bool write(QByteArray& data) override
    {
        m_bytes += data.size();
        // Counts what has arrived and does not rely on an announced length. A reply of exactly
        // maxImageBytes still passes; one byte more fails the write.
        return m_bytes <= VariableSizedImageObject::maxImageBytes;
    }
    bool abort() override { return true; }
    bool validate(QNetworkReply&) override { return true; }

private:
    qint64 m_bytes = 0;
};

// Checks the size the file announces before anything is decoded; null when the file is no image or too big.
QImage readDescriptionImage(const QString& path)
{
    MainThreadCheck::warnIfMain("decoding a description image");
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > VariableSizedImageObject::maxImageBytes)
        return {};
    QImageReader reader(path);
    // The names made by cacheKey have no suffix, so the format has to be recognised from the
    // content.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // A small file can unpack to a huge picture, so the pixels are counted before read() allocates
    // them: 5000 x 3200 is just allowed, 5000 x 3201 is not. The product is taken in 64 bits
    // because two large ints could overflow. A format that cannot tell its size in advance is
    // refused as well.
    if (!size.isValid() || qint64(size.width()) * size.height() > VariableSizedImageObject::maxImagePixels)
        return {};
    return reader.read();
}

// Drawn as it is at every paint: no smooth scale, no format conversion of the whole image.
QImage scaledForPaint(const QImage& image, QSize size)
{
    const QImage scaled =
        image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// drawObject and isCurrent both read the address through this function, so the comparison with the
// requested address holds however the tag spelled it.
QUrl imageAddress(const QTextFormat& format)
{
    return QUrl(format.stringProperty(QTextFormat::ImageName), QUrl::TolerantMode);
}
}  // namespace

VariableSizedImageObject::VariableSizedImageObject(QObject* parent) : QObject(parent) {}

VariableSizedImageObject::~VariableSizedImageObject()
{
    // Disconnected before the abort, so that no signal from it reaches this half-destroyed object;
    // the finished handler would also remove entries from m_jobs during this loop.
    for (const NetJob::Ptr& job : std::as_const(m_jobs)) {
        disconnect(job.get(), nullptr, this, nullptr);
        job->abort();
    }
}

QString VariableSizedImageObject::cacheKey(const QUrl& url)
{
    // Hashing the encoded form gives a name of fixed length without characters a file system might
    // reject: "images/" and 40 hex digits.
    const QByteArray digest = QCryptographicHash::hash(url.toEncoded(QUrl::FullyEncoded), QCryptographicHash::Sha1);
    return QString("images/%1").arg(QString::fromLatin1(digest.toHex()));
}

QSizeF VariableSizedImageObject::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    const QImage image = format.property(g_loadedImageProperty).value<QImage>();
    const int imageWidth = image.width();
    const int imageHeight = image.height();
    // A missing or failed image gets size zero here, which also keeps the divisions below from
    // dividing by zero.
    if (imageWidth <= 0 || imageHeight <= 0)
        return QSizeF(std::max(imageWidth, 0), std::max(imageHeight, 0));

    int width = format.property(QTextFormat::ImageWidth).toInt();
    int height = format.property(QTextFormat::ImageHeight).toInt();
    // A single given side keeps the proportions: an 800 x 400 image with width 200 gets height 400
    // * 200 / 800 = 100. If both sides are given they are taken as they are, even when that
    // distorts the image.
    if (width != 0 && height == 0) {
        height = imageHeight * width / imageWidth;
    } else if (width == 0 && height != 0) {
        width = imageWidth * height / imageHeight;
    } else if (width == 0 && height == 0) {
        width = imageWidth;
        height = imageHeight;
    }

    // The margin is taken off on both sides. With a text width of 408 and a margin of 4, 400
    // remain, so an 800 x 300 image is halved to 400 x 150.
    const qreal available = doc->textWidth() - 2 * doc->documentMargin();
    if (width > available) {
        const qreal scale = available / width;
        return QSizeF(std::round(width * scale), std::round(height * scale));
    }
    return QSizeF(width, height);
}

void VariableSizedImageObject::drawObject(QPainter* painter,
                                          const QRectF& rect,
                                          QTextDocument* doc,
                                          int posInDocument,
                                          const QTextFormat& format)
{
    if (format.hasProperty(g_loadedImageProperty)) {
        const QImage image = format.property(g_loadedImageProperty).value<QImage>();
        // Scaled to device pixels to stay sharp: a 100 x 50 rectangle on a screen with ratio 2
        // needs a 200 x 100 image.
        const QSize size = (rect.size() * painter->device()->devicePixelRatioF()).toSize();
        const QImage shown = shownForm(doc, image, size);
        if (!shown.isNull())
            painter->drawImage(rect, shown);
        // Settled objects end here even when their image is null, so a failed download is not
        // repeated at every paint.
        return;
    }

    // Only web images are fetched: the network layer would also read local files and resources.
    const QUrl url = imageAddress(format);
    // An address used twice in a description is requested for one place at a time; the other gets
    // its turn at a paint after applyResult has released the address.
    if (!Net::isWebAddress(url) || m_loadingUrls.contains(url) || !m_net || !m_net->metacache())
        return;

    auto meta = std::make_shared<ImageMetadata>();
    meta->posInDocument = posInDocument;
    meta->url = url;
    meta->width = format.property(QTextFormat::ImageWidth).toInt();
    meta->height = format.property(QTextFormat::ImageHeight).toInt();
    // Ties the request to the present description; after a flush the number no longer matches and
    // the result is dropped.
    meta->generation = m_generation;
    loadImage(doc, meta);
}

QImage VariableSizedImageObject::shownForm(QTextDocument* doc, const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    // Creates an empty entry at the first paint. Its null image has size 0 x 0, which cannot equal
    // the non-empty size asked for.
    ShownForm& form = m_shownForms[image.cacheKey()];
    if (form.image.size() == size)
        return form.image;
    // Small images are scaled within the paint: 500 x 500 is below the limit of 262144 pixels, 600
    // x 600 is above it and goes to the pool.
    if (qint64(image.width()) * image.height() <= maxPaintScaledPixels) {
        form.image = scaledForPaint(image, size);
        return form.image;
    }
    // Meanwhile the last form stands in, stretched.
    form.wanted = size;
    // While a scale is running only `wanted` changes; the running one picks up the last value when
    // it lands. Before the first one lands the returned image is null and nothing is drawn.
    if (form.scalingTo.isEmpty())
        startScaling(doc, image, size);
    return form.image;
}

void VariableSizedImageObject::startScaling(QTextDocument* doc, const QImage& image, QSize size)
{
    const qint64 key = image.cacheKey();
    m_shownForms[key].scalingTo = size;
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [image, size] { return scaledForPaint(image, size); },
        [self = QPointer<VariableSizedImageObject>(this), doc = QPointer<QTextDocument>(doc), image, key,
         size](QImage scaled) {
            // A flush removes the entry, so a scale that lands after it finds no key and is
            // dropped.
            if (!self || !doc || !self->m_shownForms.contains(key))
                return;
            ShownForm& landed = self->m_shownForms[key];
            if (landed.scalingTo != size)
                return;
            landed.image = std::move(scaled);
            landed.scalingTo = QSize();
            // The view moved on to another size meanwhile.
            if (landed.wanted != size)
                self->startScaling(doc, image, landed.wanted);
            emit doc->documentLayout()->update();
        });
}

void VariableSizedImageObject::flush()
{
    m_shownForms.clear();
    // Frees the addresses, so the new description can request the same images at once. Running
    // jobs stay in m_jobs and go on until they finish; only their results are ignored.
    m_loadingUrls.clear();
    ++m_generation;
}

void VariableSizedImageObject::loadImage(QTextDocument* doc, const std::shared_ptr<ImageMetadata>& meta)
{
    const QUrl url = meta->url;
    // Entered before the lookup, since the next paint may come before the entry is resolved, and
    // isCurrent accepts only addresses in this set.
    m_loadingUrls.insert(url);
    const QPointer<QTextDocument> document(doc);

    // The cached file is looked at on the pool.
    m_net->metacache()->resolveEntries({{m_metaEntry, cacheKey(url), {}}}, this,
                                       [this, document, meta](const QList<MetaEntry::Ptr>& entries) {
                                           if (isCurrent(document, *meta))
                                               fetchImage(document, meta, entries.first());
                                       });
}

void VariableSizedImageObject::fetchImage(const QPointer<QTextDocument>& document,
                                          const std::shared_ptr<ImageMetadata>& meta,
                                          const MetaEntry::Ptr& entry)
{
    const QUrl url = meta->url;
    const QString path = entry->getFullPath();

    auto job = makeShared<NetJob>(QString("Load Image: %1").arg(url.fileName(QUrl::FullyDecoded)), *m_net);
    job->setAskRetry(false);
    auto download = Net::ApiDownload::makeCached(url, entry);
    download->addValidator(new DescriptionImageSizeLimit);
    job->addNetAction(download);
    // Keeps the job alive until it finishes. It is inserted before start(), so the finished
    // handler finds it however soon the job ends.
    m_jobs.insert(job.get(), job);

    connect(job.get(), &Task::succeeded, this, [this, document, meta, path] {
        qDebug() << "Loaded resource at:" << path;
        if (isCurrent(document, *meta))
            decodeAndApply(document, meta, path);
    });
    connect(job.get(), &Task::failed, this, [this, document, meta, path](const QString& reason) {
        qWarning() << "Failed resource at:" << path << "because:" << reason;
        // A null image settles the object, so later paints do not ask for it again.
        if (isCurrent(document, *meta))
            applyResult(document, meta, QImage());
    });
    // The lambda takes the plain pointer: a shared one held by the job's own connection would keep
    // the job alive through itself.
    NetJob* const key = job.get();
    connect(job.get(), &Task::finished, this, [this, key] { m_jobs.remove(key); });
    job->start();
}

void VariableSizedImageObject::decodeAndApply(const QPointer<QTextDocument>& doc,
                                              const std::shared_ptr<ImageMetadata>& meta,
                                              const QString& path)
{
    // Handed back through the application, which outlives the view: closing a description never waits for a
    // decode off a slow disk, and an image that lands after the view went is dropped.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [path] { return readDescriptionImage(path); },
        [self = QPointer<VariableSizedImageObject>(this), doc, meta](QImage image) {
            // Asked once more because a flush or a new text may have come during the decoding.
            if (self && self->isCurrent(doc, *meta))
                self->applyResult(doc, meta, image);
        });
}

void VariableSizedImageObject::applyResult(const QPointer<QTextDocument>& doc,
                                           const std::shared_ptr<ImageMetadata>& meta,
                                           const QImage& image)
{
    if (!doc)
        return;
    doc->addResource(QTextDocument::ImageResource, meta->url, image);
    meta->image = image;
    parseImage(doc, meta);

    // adjustSize makes the document measure itself again with the new image but also changes its
    // page size, which is therefore saved and put back.
    const QSizeF pageSize = doc->pageSize();
    doc->adjustSize();
    doc->setPageSize(pageSize);

    // Released last: until the image is in the document, a paint must still see the address as
    // loading.
    m_loadingUrls.remove(meta->url);
}

void VariableSizedImageObject::parseImage(QTextDocument* doc, const std::shared_ptr<ImageMetadata>& meta)
{
    QTextCursor cursor(doc);
    cursor.setPosition(meta->posInDocument);
    cursor.setKeepPositionOnInsert(true);

    QTextCharFormat format = cursor.charFormat();
    format.setObjectType(QTextFormat::ImageObject);
    format.setProperty(g_loadedImageProperty, meta->image);
    format.setProperty(QTextFormat::ImageName, meta->url.toDisplayString());
    format.setProperty(QTextFormat::ImageWidth, meta->width);
    format.setProperty(QTextFormat::ImageHeight, meta->height);

    // One character is removed and one inserted, so the positions remembered by other pending
    // requests stay valid.
    cursor.deleteChar();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

bool VariableSizedImageObject::isCurrent(QTextDocument* doc, const ImageMetadata& meta) const
{
    if (!doc || meta.generation != m_generation || !m_loadingUrls.contains(meta.url))
        return false;
    // The description may have changed under the request; only the object it was made for takes the image.
    if (meta.posInDocument < 0 || meta.posInDocument >= doc->characterCount())
        return false;
    if (doc->characterAt(meta.posInDocument) != QChar::ObjectReplacementCharacter)
        return false;
    QTextCursor cursor(doc);
    // charFormat() describes the character before the cursor: for an object at position 12 the
    // cursor has to stand at 13.
    cursor.setPosition(meta.posInDocument + 1);
    const QTextCharFormat format = cursor.charFormat();
    // An object that already carries the property was settled by another result and is not
    // replaced.
    return format.objectType() == QTextFormat::ImageObject && !format.hasProperty(g_loadedImageProperty) &&
           imageAddress(format) == meta.url;
}
