#pragma once

#include <QHash>
#include <QJsonArray>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QScrollArea;
class QTextBrowser;
class QVBoxLayout;
class QuillmereSession;

// Where a feed fetches from: the launcher's network, the community site and the player-face service (an
// empty face address fetches no faces).
struct QuillmereFeedContext
{
    QNetworkAccessManager* network = nullptr;
    QUrl origin;
    QUrl faceService;
};

// One stream of community content. Kind "news" shows the site's public news page as rich text; the private
// kinds ("bulletin", "article", "notice") list the community posts the session's feed request returns.
class QuillmereFeed final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qsizetype maxBodySize = 2097152;
    static constexpr qsizetype maxFaceSize = 262144;
    static constexpr qsizetype maxPhotoSize = 49152;
    static constexpr int faceCacheLimit = 64;

    QuillmereFeed(const QString& kind, QWidget* parent, const QuillmereFeedContext& context);
    ~QuillmereFeed() override;
    Q_DISABLE_COPY_MOVE(QuillmereFeed)

    QString kind() const { return m_kind; }
    void reload();
    void setSession(QuillmereSession* session);
    void setFrench(bool french);
    void setContent(const QString& text, bool html);
    void status(const QString& text, bool showRefresh);
    void applyAppearance();
    void setEntries(const QJsonArray& entries);
    void loadFace(const QString& name, QLabel* label);
    void loadPhoto(const QString& id, QLabel* label);
    int cachedFaceCount() const { return int(m_faces.size()); }

    static QString publicNewsArticles(const QString& html);
    // Empty when the name is no player name or there is no face service.
    static QUrl playerFaceUrl(const QUrl& faceService, const QString& name);
    static QPixmap decodePlayerFace(const QByteArray& bytes);

signals:
    void linkRequested(const QUrl& url);

private:
    QString text(const char* french, const char* english) const;
    bool isSessionFeed() const { return !m_session.isNull(); }
    bool accessGranted() const;
    void onReply(QNetworkReply* reply, int generation);
    void showNews(const QString& html);
    void onNewsLink(const QUrl& url);
    void dropSessionContent();
    QWidget* buildPost(const QJsonObject& post, const QString& id);
    void toggle(const QString& id);
    void open(const QString& id);

    const QString m_kind;
    QuillmereFeedContext m_context;
    bool m_french = true;
    QLabel* m_status = nullptr;
    QPushButton* m_refresh = nullptr;
    QTextBrowser* m_browser = nullptr;
    QString m_newsHtml;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_posts = nullptr;
    QJsonArray m_entries;
    QString m_expandedId;
    QString m_leadId;
    QHash<QString, QPointer<QWidget>> m_details;
    QHash<QString, QPointer<QLabel>> m_titles;
    QHash<QString, QPointer<QLabel>> m_photos;
    QHash<QString, QPixmap> m_faces;
    QPointer<QNetworkReply> m_reply;
    QPointer<QuillmereSession> m_session;
    int m_generation = 0;
    // Counts the news pages handed to the pool; only the last one's reading is shown.
    int m_newsReads = 0;
};
