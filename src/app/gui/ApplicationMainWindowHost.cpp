/*
 * Serves the main window by delegation: lookups read the core or its services at call time,
 * launches and kills go to the lifetime tracker, and requests for other windows run the callbacks
 * in m_windows. The host caches no answers, so each is as current as the object behind it.
 * Clearing the metadata cache and opening paths or links do more than forward: they may put up a
 * message box after the call has returned.
 */
#include "ApplicationMainWindowHost.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include "accounts/MinecraftAccount.h"
#include "app/LauncherCore.h"
#include "app/SecretStoreTokenVault.h"
#include "app/gui/LifetimeTracker.h"
#include "base/BuildConfig.h"
#include "launch/MinecraftTarget.h"
#include "modpacks/import/InstanceImportTask.h"
#include "net/HttpMetaCache.h"
#include "platform/DesktopServices.h"
#include "settings/SettingsObject.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/util/LinkOpening.h"

// m_services refers to what core.services() returns instead of copying it, so a pointer changed
// there later is seen by the getters below.
ApplicationMainWindowHost::ApplicationMainWindowHost(const LauncherCore& core, Windows windows, QObject* parent)
    : MainWindowHost(parent), m_core(core), m_services(core.services()), m_windows(std::move(windows))
{}

const Net::Context* ApplicationMainWindowHost::net() const
{
    return m_services.net;
}

const ModPlatform::PlatformRegistry* ApplicationMainWindowHost::platforms() const
{
    return m_services.platforms;
}

QString ApplicationMainWindowHost::newsFeedUrl() const
{
    const QString address = m_services.settings->get("NewsFeedURLOverride").toString();
    // An empty override selects the build's address. The text is not trimmed, so a single space
    // would count as an override.
    return address.isEmpty() ? BuildConfig.newsFeedUrl : address;
}

ExternalUpdater* ApplicationMainWindowHost::updater() const
{
    return m_windows.updater;
}

bool ApplicationMainWindowHost::updatesAreAllowed() const
{
    return m_windows.lifetime->updatesAreAllowed();
}

void ApplicationMainWindowHost::triggerUpdateCheck()
{
    m_windows.checkForUpdates();
}

SettingsObject* ApplicationMainWindowHost::settings() const
{
    return m_services.settings;
}

InstanceList* ApplicationMainWindowHost::instances() const
{
    return m_services.instances;
}

AccountList* ApplicationMainWindowHost::accounts() const
{
    return m_services.accounts;
}

IconList* ApplicationMainWindowHost::icons() const
{
    return m_services.icons;
}

ThemeManager* ApplicationMainWindowHost::themeManager() const
{
    return m_windows.themes;
}

QString ApplicationMainWindowHost::javaPath() const
{
    return m_core.javaPath();
}

QString ApplicationMainWindowHost::dataFolderForShortcuts() const
{
    return m_core.folders().forShortcuts;
}

QList<NewInstancePageMaker> ApplicationMainWindowHost::newInstancePages() const
{
    // net and metadata are dereferenced here, so both must exist before the window asks for these
    // pages.
    return NewInstancePages::standard(m_core.capabilities(), *m_services.net, *m_services.metadata, m_services.icons,
                                      m_services.instanceQuestions, m_services.settings, m_services.blockedModsPrompt,
                                      m_services.instances, m_services.platforms);
}

QIcon ApplicationMainWindowHost::logo() const
{
    // A resource compiled into a static library can be dropped by the linker unless it is named
    // like this, and the path below would then give an icon without an image. Repeating the call
    // does no harm.
    Q_INIT_RESOURCE(logo);
    return QIcon(":/quillmere/icon.svg");
}

bool ApplicationMainWindowHost::launch(BaseInstance* instance, LaunchMode mode)
{
    return m_windows.lifetime->launch(instance, mode, nullptr, nullptr, QString());
}

bool ApplicationMainWindowHost::launchWith(BaseInstance* instance,
                                           LaunchMode mode,
                                           std::shared_ptr<MinecraftTarget> target,
                                           shared_qobject_ptr<MinecraftAccount> account)
{
    return m_windows.lifetime->launch(instance, mode, std::move(target), std::move(account), QString());
}

QString ApplicationMainWindowHost::microsoftClientId() const
{
    return m_core.microsoftClientId();
}

QList<BasePage*> ApplicationMainWindowHost::createSettingsPages()
{
    return m_windows.settingsPages();
}

void ApplicationMainWindowHost::settingsAboutToOpen()
{
    m_windows.settingsAboutToOpen();
}

void ApplicationMainWindowHost::settingsApplied()
{
    m_windows.settingsApplied();
}

QList<MainWindowHost::PageMaker> ApplicationMainWindowHost::instancePageMakers(BaseInstance* instance)
{
    return m_windows.instancePageMakers(instance);
}

InstanceLaunchMenu::ProfilerMap ApplicationMainWindowHost::profilers() const
{
    return m_services.profilers;
}

QString ApplicationMainWindowHost::lastLaunchRefusal() const
{
    return m_windows.lifetime->lastRefusal();
}

void ApplicationMainWindowHost::kill(BaseInstance* instance)
{
    m_windows.lifetime->kill(instance);
}

void ApplicationMainWindowHost::showLogWindow()
{
    m_windows.showLogWindow();
}

void ApplicationMainWindowHost::showInstanceWindow(BaseInstance* instance, const QString& page)
{
    m_windows.showInstanceWindow(instance, page);
}

void ApplicationMainWindowHost::showGlobalSettings(QWidget* parent, const QString& page)
{
    m_windows.showGlobalSettings(parent, page);
}

void ApplicationMainWindowHost::closeCurrentWindow()
{
    // focusWindow() is null while no window of this process has the focus, and then nothing
    // closes. The focused window may be a dialog rather than the main window.
    if (QWindow* window = QGuiApplication::focusWindow())
        window->close();
}

void ApplicationMainWindowHost::clearMetadataCache(QObject* receiver, std::function<void(bool cleared)> done)
{
    HttpMetaCache* cache = m_services.metacache;
    if (!cache) {
        // Without a cache the callback runs before this method returns, so the caller must have
        // its state ready before calling.
        done(false);
        return;
    }
    cache->evictAll(receiver, [done = std::move(done)](bool cleared) {
        // The window tells a failure itself; success needs its word too, or the command seems to do nothing.
        if (cleared) {
            QMessageBox* box = CustomMessageBox::selectable(
                QApplication::activeWindow(), tr("Metadata cache cleared"),
                tr("The metadata cache was cleared. Version lists and other metadata are downloaded again when "
                   "next needed."),
                QMessageBox::Information);
            // show() does not wait for the player: `done` runs while the box is still open, and
            // this attribute frees the box later.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        }
        done(cleared);
    });
    cache->SaveNow();
}

void ApplicationMainWindowHost::openPath(const QString& path, bool ensureFolderExists)
{
    DesktopServices::openPath(path, ensureFolderExists, this, [path] {
        QMessageBox* box = CustomMessageBox::selectable(
            QApplication::activeWindow(), tr("Couldn't open the folder"),
            tr("No file manager could be started for this folder:\n%1").arg(QDir::toNativeSeparators(path)),
            QMessageBox::Information);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
}

QNetworkAccessManager* ApplicationMainWindowHost::network() const
{
    return m_services.network;
}

// Asks for the process's current folder at each call, so changing the working directory anywhere
// would change the answer.
QString ApplicationMainWindowHost::dataFolder() const
{
    // The application works in its data folder from start-up on.
    return QDir::currentPath();
}

std::shared_ptr<TokenVault> ApplicationMainWindowHost::tokenVault() const
{
    return m_core.tokenVault();
}

std::function<InstanceTask*(const QUrl&)> ApplicationMainWindowHost::communityImport() const
{
    // The community's own archive, picked by the launcher itself: trusted.
    const PackServices services = m_core.packServices();
    // The returned function carries its own copy of the services value and no pointer to this
    // host. Each call makes a new task and keeps no hold on it, so the caller has to take it over.
    return [services](const QUrl& archive) -> InstanceTask* { return new InstanceImportTask(services, archive, true); };
}

void ApplicationMainWindowHost::openUrl(const QUrl& url)
{
    // The box comes over the window the player asked from, also when the start fails later.
    const QPointer<QWidget> parent = QApplication::activeWindow();
    // The QPointer turns null if the window is destroyed in the meantime, and the box then opens
    // without a parent instead of using a dead pointer. The immediate result goes back to
    // openOrTell as the return value; a later failure reaches the inner callback.
    LinkOpening::openOrTell(parent, url, [this, parent](const QUrl& asked) {
        return DesktopServices::openUrl(asked, this, [parent, asked] { LinkOpening::tell(parent, asked); });
    });
}

void ApplicationMainWindowHost::deliverSignInReply(const QVariantMap& reply)
{
    m_windows.deliverSignInReply(reply);
}
