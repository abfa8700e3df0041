#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QuillmereSession;
class SiteEngine;
class SiteEnginePlugin;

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

    // Whether web pages can be shown at all: the web engine plugin is there and loads. Loads it on the calling
    // thread; for tests.
    static bool available();
    // Started on the first call, since loading and starting the web engine takes a while: the plugin is loaded
    // and the cookies an earlier version stored are removed on the pool first. `done(engine)` runs on the main
    // thread once it is there (null without it), unless `receiver` went meanwhile; at once once started.
    void whenEngineReady(QObject* receiver, std::function<void(SiteEngine*)> done);
    // The engine once started, else null.
    SiteEngine* engine() const { return m_engine.get(); }
    QString storageFolder() const { return m_storageFolder; }

private:
    struct Waiter;
    // The files an earlier version stored cookies in; removed on the pool.
    QStringList storedCookieFiles() const;
    void startEngine(SiteEnginePlugin* plugin);

    // Its web objects are children of this object; as a member it goes before them.
    std::unique_ptr<SiteEngine> m_engine;
    QString m_storageFolder;
    QuillmereSession* m_session;
    std::vector<Waiter> m_waiters;
    bool m_starting = false;
    bool m_started = false;
};
