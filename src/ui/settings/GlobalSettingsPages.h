#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "ui/instance/settings/GameSettingsServices.h"
#include "ui/settings/AccountListPage.h"

class BasePage;
class BaseProfilerFactory;
class ExternalUpdater;
class MCEditTool;
class QNetworkAccessManager;
class SettingsObject;
class ThemeManager;
class TranslationsModel;

// What the launcher-wide settings pages edit and reach. Nothing is owned; everything outlives the pages.
struct GlobalSettingsPageServices
{
    SettingsObject* settings = nullptr;
    // May be null: this platform has no self-updater.
    ExternalUpdater* updater = nullptr;
    // The launcher page's check button.
    std::function<void()> checkForUpdates;
    // Asked when the launcher page is made: checks wait while a game runs.
    std::function<bool()> updatesAllowed;
    TranslationsModel* translations = nullptr;
    AccountList* accounts = nullptr;
    AccountListPage::SignInDialog signIn;
    // Asked each time the accounts page is shown.
    AccountListPage::SignInAvailable signInAvailable;
    // Empty keeps "Manage Skins" off.
    AccountListPage::SkinsDialog skins;
    GameSettingsServices gameSettings;
    ThemeManager* themes = nullptr;
    // Told the index of the background cat the appearance page chose.
    std::function<void(int)> catChanged;
    // The proxy page applies its settings to it.
    QNetworkAccessManager* network = nullptr;
    QMap<QString, std::shared_ptr<BaseProfilerFactory>> profilers;
    MCEditTool* mcedit = nullptr;
};

namespace GlobalSettingsPages {
// Makes one page of the launcher settings dialog, a new one on every call; the dialog takes it over.
using PageMaker = std::function<BasePage*()>;

// The pages in the dialog's order: launcher, language, accounts, game, Java, appearance, APIs, proxy, tools. Each
// page of a new area joins the list here.
QList<PageMaker> standard(const GlobalSettingsPageServices& services);
}  // namespace GlobalSettingsPages
