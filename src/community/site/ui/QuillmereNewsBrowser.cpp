/*
 * Supplies the news document with pictures that are fetched in the background and slotted in
 * later. loadResource turns each request down at first but starts a capped download for it;
 * onImage checks the finished reply, decodes it on the pool and stores the picture in the document
 * under the same absolute address. Marking the contents dirty then makes the layout find the
 * stored picture.
 */
#include "QuillmereNewsBrowser.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>

#include "community/session/CappedReply.h"
#include "community/session/QuillmereOrigin.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/widgets/OutsideTextBrowser.h"

QuillmereNewsBrowser::QuillmereNewsBrowser(QNetworkAccessManager* network, const QUrl& origin, QWidget* parent)
    : QTextBrowser(parent), m_network(network), m_origin(origin)
{}

QuillmereNewsBrowser::~QuillmereNewsBrowser() = default;

QVariant QuillmereNewsBrowser::loadResource(int type, const QUrl& name)
{
    // Style sheets and documents are never fetched; images only from the site itself.
    if (type != QTextDocument::ImageResource || !m_network)
        return OutsideTextBrowser::refusedResource(type);
    const QUrl url = document()->baseUrl().resolved(name);
    // Addresses never leave this set, so each one is requested at most once per view, even after a
    // failure; repeated layout passes start no second download.
    if (!Quillmere::isOnOrigin(url, m_origin) || m_requested.contains(url))
        return OutsideTextBrowser::refusedResource(type);
    m_requested.insert(url);
    QNetworkRequest request(url);
    request.setTransferTimeout(20000);
    // A redirect is not followed, so the origin check above holds for the whole request; the 3xx
    // status later fails the test for 200 in onImage.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    Quillmere::capReply(reply, maxImageBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onImage(reply, url); });
    return OutsideTextBrowser::refusedResource(type);
}

namespace {
// Decodes on the pool at most `widest` pixels wide; null when the announced size is out of bounds.
QImage decodeNewsImage(const QByteArray& bytes, int widest)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The announced size decides before anything is decoded.
    const QSize announced = reader.size();
    // A reader that cannot tell the size reports -1 x -1, which this test refuses as well.
    if (announced.width() < 1 || announced.height() < 1 || announced.width() > QuillmereNewsBrowser::maxImageSide ||
        announced.height() > QuillmereNewsBrowser::maxImageSide)
        return {};
    // Only the width sets the scale: 1600 x 800 with a widest of 400 is fitted into 400 x 800 and
    // becomes 400 x 200.
    if (announced.width() > widest)
        reader.setScaledSize(announced.scaled(widest, announced.height(), Qt::KeepAspectRatio));
    return reader.read();
}
}  // namespace

void QuillmereNewsBrowser::onImage(QNetworkReply* reply, const QUrl& url)
{
    reply->deleteLater();
    const auto body = Quillmere::cappedBody(reply, maxImageBytes);
    if (!body || reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    // Measured here because the view and its document belong to the GUI thread; the pool gets
    // plain values.
    const int widest = qMax(1, viewport()->width() - 2 * int(document()->documentMargin()));
    runOnPoolFor(
        this, [bytes = *body, widest] { return decodeNewsImage(bytes, widest); },
        [this, url](const QImage& image) {
            if (image.isNull())
                return;
            document()->addResource(QTextDocument::ImageResource, url, image);
            // The new layout can move the view, so the reader's position is put back afterwards.
            const int scroll = verticalScrollBar()->value();
            document()->markContentsDirty(0, document()->characterCount());
            verticalScrollBar()->setValue(scroll);
        });
}
