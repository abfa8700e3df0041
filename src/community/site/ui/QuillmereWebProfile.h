#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QuillmereSession;
class SiteEngine;

// The one web profile of the community site pages: the cache kept under the data folder, cookies in memory
// only, downloads refused, and the site's cookies dropped whenever the player signs out, so the map's web
// session ends with the launcher's.
class QuillmereWebProfile final : public QObject
{
    Q_OBJECT
public:
    // An empty folder keeps nothing on disk. Create it before any page that uses it, so it outlives them.
    QuillmereWebProfile(const QString& storageFolder, QuillmereSession* session, QObject* parent);
    ~QuillmereWebProfile() override;
    Q_DISABLE_COPY_MOVE(QuillmereWebProfile)

    // Whether web pages can be shown at all: the web engine plugin is there and loads.
    static bool available();
    // Made on first use, since loading and starting the web engine takes a while; null without it.
    SiteEngine* engine();
    QString storageFolder() const { return m_storageFolder; }

private:
    void removeStoredCookies() const;

    // Its web objects are children of this object; as a member it goes before them.
    std::unique_ptr<SiteEngine> m_engine;
    QString m_storageFolder;
    QuillmereSession* m_session;
};
