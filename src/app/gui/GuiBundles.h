#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/gui/LaunchController.h"
#include "ui/instance/settings/GameSettingsServices.h"
#include "ui/logs/OtherLogsPage.h"
#include "ui/settings/GlobalSettingsPages.h"

class BaseInstance;
class ExternalUpdater;
class LaunchHost;
class LaunchQuestions;
class LauncherCore;
class LogModel;
struct LogColors;
struct MinecraftTarget;
class QObject;
class QWidget;
class ThemeManager;
namespace Net {
class Context;
}  // namespace Net

// What each window, page and controller the application makes is handed: the core's services together with
// the application's own widget-side parts and actions, each bundle put together here and nowhere else.
class GuiBundles final
{
public:
    // The application's widget-side services; each outlives the bundles.
    struct Parts
    {
        ThemeManager* themes = nullptr;
        // Null: this build does not update itself.
        ExternalUpdater* updater = nullptr;
        LaunchQuestions* launchQuestions = nullptr;
        const LaunchHost* launchHost = nullptr;
        LogModel* launcherLog = nullptr;
        // The log file the launcher writes now; empty without one.
        QString liveLogFile;
    };

    // What the application does when a window, page or controller asks.
    struct Actions
    {
        std::function<void(QWidget* parent, const QString& page)> showGlobalSettings;
        std::function<void(QObject* context, std::function<void()> aboutToOpen, std::function<void()> applied)>
            followGlobalSettings;
        std::function<void(const QString& file)> openJsonEditor;
        std::function<void(BaseInstance* instance, std::shared_ptr<MinecraftTarget> target)> launchWithTarget;
        std::function<void(BaseInstance* instance, const QString& page)> showInstanceWindow;
        AccountListPage::SignInDialog signIn;
        std::function<void()> checkForUpdates;
        std::function<bool()> updatesAllowed;
        std::function<void(int index)> catChanged;
    };

    // What an instance's pages and its window are made over.
    struct InstancePages
    {
        const Net::Context* net = nullptr;
        GameSettingsServices gameSettings;
        const LogColors* logColors = nullptr;
    };

    // The core outlives the bundles.
    GuiBundles(const LauncherCore& core, Parts parts, Actions actions);

    // The game and Java settings forms.
    GameSettingsServices gameSettings() const;
    // The launcher settings dialog's pages.
    GlobalSettingsPageServices globalSettingsPages() const;
    // One launch controller.
    LaunchController::Services launchController() const;
    // The launcher log window.
    OtherLogsPage::Services logWindow() const;
    InstancePages instancePages() const;

private:
    const LauncherCore& m_core;
    Parts m_parts;
    Actions m_actions;
};
