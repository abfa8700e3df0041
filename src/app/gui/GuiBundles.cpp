/*
 * Builds the service values handed to pages, windows and launch controllers, from three sources:
 * the core, the parts made by the application, and its actions. Each method assembles a fresh
 * value on each call and stores nothing, so a value already handed out does not follow a pointer
 * replaced later. The settings pages and the instance pages both embed the result of
 * gameSettings().
 */
#include "GuiBundles.h"

#include "app/LauncherCore.h"
#include "app/LauncherNetContext.h"
#include "app/LauncherSettingsObject.h"
#include "instances/IconList.h"
#include "java/JavaInstallList.h"
#include "ui/instance/InstanceWindow.h"
#include "ui/skins/SkinManageDialog.h"
#include "ui/themes/ThemeManager.h"

GuiBundles::GuiBundles(const LauncherCore& core, Parts parts, Actions actions)
    : m_core(core), m_parts(std::move(parts)), m_actions(std::move(actions))
{}

GameSettingsServices GuiBundles::gameSettings() const
{
    GameSettingsServices services;
    services.globalSettings = m_core.settings();
    services.accounts = m_core.accounts();
    services.javaList = m_core.javaList();
    services.metadata = m_core.metadata();
    services.capabilities = m_core.capabilities();
    services.platforms = m_core.services().platforms;
    services.showGlobalSettings = m_actions.showGlobalSettings;
    services.followGlobalSettings = m_actions.followGlobalSettings;
    services.openJsonEditor = m_actions.openJsonEditor;
    // Captures the core's address rather than this object, so the function depends on the core's
    // lifetime alone. The icon is looked up when it is called.
    services.instanceIcon = [core = &m_core](const QString& key) { return core->icons()->getIcon(key); };
    services.launchWithTarget = m_actions.launchWithTarget;
    services.mcedit = m_core.mcedit();
    services.instances = m_core.instances();
    services.icons = m_core.icons();
    services.questions = m_core.instanceQuestions();
    services.blockedMods = m_core.blockedModsPrompt();
    return services;
}

GlobalSettingsPageServices GuiBundles::globalSettingsPages() const
{
    GlobalSettingsPageServices services;
    services.settings = m_core.settings();
    services.updater = m_parts.updater;
    services.checkForUpdates = m_actions.checkForUpdates;
    services.updatesAllowed = m_actions.updatesAllowed;
    services.translations = m_core.translations();
    services.accounts = m_core.accounts();
    services.signIn = m_actions.signIn;
    // Evaluated at each call: an empty client ID means that sign-in is not offered.
    services.signInAvailable = [core = &m_core] { return !core->microsoftClientId().isEmpty(); };
    services.skins = [core = &m_core](QWidget* parent, const MinecraftAccount::Ptr& account) {
        // The dialog lives on the stack, and exec() holds this call until it is closed, so the
        // account reference is needed no longer than that.
        SkinManageDialog dialog(parent, account, core->skinServices());
        dialog.exec();
    };
    services.gameSettings = gameSettings();
    services.themes = m_parts.themes;
    services.catChanged = m_actions.catChanged;
    services.network = m_core.network();
    services.profilers = m_core.profilers();
    services.mcedit = m_core.mcedit();
    return services;
}

LaunchController::Services GuiBundles::launchController() const
{
    // The values are matched by position, so their order has to follow that of Services. The
    // window test gives false for a null widget, as qobject_cast returns null for it.
    return LaunchController::Services{m_core.accounts(),
                                      m_core.settings(),
                                      m_parts.launchQuestions,
                                      m_actions.showInstanceWindow,
                                      [](QWidget* widget) { return qobject_cast<InstanceWindow*>(widget) != nullptr; },
                                      m_parts.launchHost,
                                      m_core.netContext()};
}

OtherLogsPage::Services GuiBundles::logWindow() const
{
    OtherLogsPage::Services services;
    // A pointer into the theme manager, not a copy of the colors: the theme manager has to be set
    // here and to outlive the log window.
    services.colors = &m_parts.themes->getLogColors();
    services.settings = m_core.settings();
    services.net = m_core.netContext();
    services.launcherLog = m_parts.launcherLog;
    services.dataRoot = m_core.folders().data;
    services.liveLogFile = m_parts.liveLogFile;
    return services;
}

GuiBundles::InstancePages GuiBundles::instancePages() const
{
    // The colors are again a pointer into the theme manager, which must outlive the pages.
    return InstancePages{m_core.netContext(), gameSettings(), &m_parts.themes->getLogColors()};
}
