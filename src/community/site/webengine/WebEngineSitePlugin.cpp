#include "WebEngineSitePlugin.h"

#include <QDir>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
// Runs in the launcher's own script world, which the site's scripts can neither see nor change: it notes
// when the player last clicked or pressed a key on the page. Events a script makes are not trusted.
constexpr const char* gestureWatchScript = R"((function () {
  var note = function (event) {
    if (event.isTrusted)
      window.quillmereGestureAt = Date.now();
  };
  ["click", "auxclick", "keydown"].forEach(function (type) { window.addEventListener(type, note, true); });
})();)";
// A navigation within this long after the player's click or key press is the player's.
constexpr const char* recentGestureQuery =
    "window.quillmereGestureAt !== undefined && Date.now() - window.quillmereGestureAt < 1000";

// Catches the first address of a window the site asks for and hands it on; it never loads anything.
class WindowCatcherPage final : public QWebEnginePage
{
public:
    WindowCatcherPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> caught, QObject* parent)
        : QWebEnginePage(profile, parent), m_caught(std::move(caught))
    {}

protected:
    bool acceptNavigationRequest(const QUrl& address, NavigationType, bool) override
    {
        if (m_caught)
            m_caught(address);
        deleteLater();
        return false;
    }

private:
    std::function<void(const QUrl&)> m_caught;
};

// Asks for no permissions, chooses no files, and goes only where the rules let it.
class RuledPage final : public QWebEnginePage
{
public:
    RuledPage(QWebEngineProfile* profile, const SiteBrowser::Rules& rules) : QWebEnginePage(profile), m_rules(rules)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& securityOrigin, Feature feature) {
                    setFeaturePermission(securityOrigin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        // The engine itself then refuses every window a script opens without a click or key press.
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        QWebEngineScript watch;
        watch.setName(QStringLiteral("quillmereGestureWatch"));
        watch.setSourceCode(QString::fromLatin1(gestureWatchScript));
        watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
        watch.setWorldId(QWebEngineScript::ApplicationWorld);
        watch.setRunsOnSubFrames(false);
        scripts().insert(watch);
    }

    // Whether the page's last main-frame navigation was refused; the engine then reports a failed load that
    // the player never asked for.
    bool refusedLastNavigation() const { return m_refusedLastNavigation; }

protected:
    bool acceptNavigationRequest(const QUrl& address, NavigationType, bool isMainFrame) override
    {
        const bool allowed = m_rules.mayNavigate && m_rules.mayNavigate(address, isMainFrame);
        if (isMainFrame)
            m_refusedLastNavigation = !allowed;
        if (allowed)
            return true;
        // A navigation carries no trace of who started it: the launcher's own script world tells whether the
        // player just clicked or pressed a key.
        if (isMainFrame && m_rules.playerRequested) {
            runJavaScript(QString::fromLatin1(recentGestureQuery), QWebEngineScript::ApplicationWorld,
                          [requested = m_rules.playerRequested, address](const QVariant& byPlayer) {
                              if (byPlayer.toBool())
                                  requested(address);
                          });
        }
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        return new WindowCatcherPage(profile(), m_rules.playerRequested, this);
    }

    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    SiteBrowser::Rules m_rules;
    bool m_refusedLastNavigation = false;
};

class WebEngineSiteBrowser final : public SiteBrowser
{
public:
    WebEngineSiteBrowser(QWebEngineProfile* profile, Rules rules) : m_page(new RuledPage(profile, rules))
    {
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page,
                         [page = m_page, finished = rules.loadFinished](bool ok) {
                             // A navigation handed to the browser (or refused) is not a page that failed.
                             if (finished && (ok || !page->refusedLastNavigation()))
                                 finished(ok);
                         });
    }
    ~WebEngineSiteBrowser() override
    {
        // Whoever the rules call back is going too.
        QObject::disconnect(m_page, nullptr, nullptr, nullptr);
        delete m_page;
    }
    Q_DISABLE_COPY_MOVE(WebEngineSiteBrowser)

    void load(const QUrl& address) override { m_page->load(address); }
    void reload() override { m_page->triggerAction(QWebEnginePage::Reload); }
    void runJavaScript(const QString& script) override { m_page->runJavaScript(script); }
    QUrl url() const override { return m_page->url(); }
    QWidget* createView(QWidget* parent) override
    {
        auto* view = new QWebEngineView(parent);
        view->setPage(m_page);
        return view;
    }

private:
    RuledPage* m_page;
};

class WebEngineSiteEngine final : public SiteEngine
{
public:
    WebEngineSiteEngine(const QString& storageFolder, QObject* owner)
    {
        if (storageFolder.isEmpty()) {
            m_profile = new QWebEngineProfile(owner);
        } else {
            m_profile = new QWebEngineProfile("quillmere", owner);
            m_profile->setPersistentStoragePath(QDir(storageFolder).filePath("storage"));
            m_profile->setCachePath(QDir(storageFolder).filePath("cache"));
            // The map's session cookie is a credential the engine would store unsealed, and every map load
            // trades a fresh ticket for it anyway.
            m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        }
        // The site pages show the site; nothing they offer is saved to disk.
        QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_profile,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
    }
    ~WebEngineSiteEngine() override { delete m_profile; }
    Q_DISABLE_COPY_MOVE(WebEngineSiteEngine)

    std::unique_ptr<SiteBrowser> createBrowser(SiteBrowser::Rules rules) override
    {
        return std::make_unique<WebEngineSiteBrowser>(m_profile, std::move(rules));
    }
    void deleteAllCookies() override { m_profile->cookieStore()->deleteAllCookies(); }

private:
    QWebEngineProfile* m_profile;
};
}  // namespace

std::unique_ptr<SiteEngine> WebEngineSitePlugin::createEngine(const QString& storageFolder, QObject* owner)
{
    return std::make_unique<WebEngineSiteEngine>(storageFolder, owner);
}
