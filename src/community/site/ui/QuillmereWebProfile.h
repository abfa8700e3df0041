#pragma once

#include <QObject>
#include <QString>

class QWebEngineProfile;
class QuillmereSession;

// The one web profile of the community site pages: cookies and cache kept under the data folder, downloads
// refused, and the site's cookies dropped whenever the player signs out, so the map's web session ends
// with the launcher's.
class QuillmereWebProfile final : public QObject
{
    Q_OBJECT
public:
    // An empty folder keeps nothing on disk. Create it before any page that uses it, so it outlives them.
    QuillmereWebProfile(const QString& storageFolder, QuillmereSession* session, QObject* parent);
    ~QuillmereWebProfile() override;
    Q_DISABLE_COPY_MOVE(QuillmereWebProfile)

    // Whether this build embeds web pages at all.
    static bool available();
    // Made on first use, since starting the web engine takes a while; null in builds without web pages.
    QWebEngineProfile* profile();
    QString storageFolder() const { return m_storageFolder; }

private:
    QWebEngineProfile* m_profile = nullptr;
    QString m_storageFolder;
    QuillmereSession* m_session;
};
