#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QObject;
class QWidget;

// What the community site pages need of a web engine. The engine lives in a plugin that is loaded the first
// time a site page shows something, so the launcher starts, and games launch, without loading it.

// One web page, and the view that shows it once one is asked for.
class SiteBrowser
{
public:
    // Decided by the site page: the plugin only carries the engine's questions to it.
    struct Rules
    {
        // Whether the page may go to the address; the other addresses stay unloaded.
        std::function<bool(const QUrl& address, bool mainFrame)> mayNavigate;
        // An address the player asked for that the page may not load: a link followed off the page, or the
        // first address of a window opened, by a click or a key press. What a script does by itself never
        // comes here.
        std::function<void(const QUrl& address)> playerRequested;
        std::function<void(bool ok)> loadFinished;
    };

    virtual ~SiteBrowser() = default;
    virtual void load(const QUrl& address) = 0;
    virtual void reload() = 0;
    virtual void runJavaScript(const QString& script) = 0;
    // The address of the main frame.
    virtual QUrl url() const = 0;
    // The view of this page, owned by the parent; it must go before this browser does.
    virtual QWidget* createView(QWidget* parent) = 0;
};

// One web profile: its cookies and cache, and the pages that share them.
class SiteEngine
{
public:
    virtual ~SiteEngine() = default;
    virtual std::unique_ptr<SiteBrowser> createBrowser(SiteBrowser::Rules rules) = 0;
    virtual void deleteAllCookies() = 0;
};

class SiteEnginePlugin
{
public:
    virtual ~SiteEnginePlugin() = default;
    // Keeps its cache under storageFolder (an empty folder keeps nothing on disk) and its cookies in memory.
    // The engine's own objects are children of owner, which must outlive the engine. Downloads are always
    // refused, permissions denied.
    virtual std::unique_ptr<SiteEngine> createEngine(const QString& storageFolder, QObject* owner) = 0;
};

#define SiteEnginePlugin_iid "org.quillmere.launcher.SiteEnginePlugin/1"
Q_DECLARE_INTERFACE(SiteEnginePlugin, SiteEnginePlugin_iid)
