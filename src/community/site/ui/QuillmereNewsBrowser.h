#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The news feed's rich-text view. It never reads files or follows links itself: images come only from the
// community site over its own address, through the launcher's network, at most 2 MiB and 1920 x 1920, and
// are shown no wider than the view.
class QuillmereNewsBrowser final : public QTextBrowser
{
    Q_OBJECT
public:
    static constexpr qsizetype maxImageBytes = 2097152;
    static constexpr int maxImageSide = 1920;

    QuillmereNewsBrowser(QNetworkAccessManager* network, const QUrl& origin, QWidget* parent);
    ~QuillmereNewsBrowser() override;
    Q_DISABLE_COPY_MOVE(QuillmereNewsBrowser)

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void onImage(QNetworkReply* reply, const QUrl& url);

    QPointer<QNetworkAccessManager> m_network;
    QUrl m_origin;
    QSet<QUrl> m_requested;
};
