#pragma once

#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QuillmereSession;

// The strip across the top of the main window: the wordmark, the title of the page shown, the community's
// residents as small faces (lit when online) and how many of them are online.
class QuillmereResidents final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int reloadIntervalMs = 15000;

    // Faces come from `faceService` (empty: only initials) through `network`; neither is owned.
    QuillmereResidents(QuillmereSession* session,
                       QNetworkAccessManager* network,
                       const QUrl& faceService,
                       QWidget* parent);
    ~QuillmereResidents() override;
    Q_DISABLE_COPY_MOVE(QuillmereResidents)

    void setFrench(bool french);
    void setPageTitle(const QString& title);
    void reload();

    // A face turned grey, keeping its alpha: offline residents stay recognisable but unlit.
    static QImage greyFace(const QImage& face);

private:
    enum class State { NotConnected, Loading, Shown, Unavailable };

    void onCredentialsChanged();
    void onResidentsReply(QNetworkReply* reply);
    void render();
    QString text(const char* french, const char* english) const;
    void requestFace(const QString& name);
    void displayFace(QLabel* label, const QPixmap& face, bool online) const;

    QuillmereSession* m_session;
    QNetworkAccessManager* m_network;
    QUrl m_faceService;
    QLabel* m_pageTitle;
    QLabel* m_summary;
    QHBoxLayout* m_faces = nullptr;
    QPointer<QNetworkReply> m_reply;
    QMap<QString, bool> m_residents;
    QHash<QString, QLabel*> m_faceLabels;
    QHash<QString, QPixmap> m_faceCache;
    QSet<QString> m_pendingFaces;
    State m_state = State::NotConnected;
    bool m_french = true;
};
