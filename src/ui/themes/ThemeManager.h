#pragma once

#include <QColor>
#include <QDir>
#include <QList>
#include <QStringList>
#include <QWindow>
#include <map>
#include <memory>

#include "CatPack.h"
#include "IconTheme.h"
#include "LogColors.h"

class SettingsObject;

// Registry of icon themes and cat packs, and the one place that styles the whole application. The registries
// are filled on first use.
class ThemeManager
{
public:
    // `settings` gives "IconTheme" and "BackgroundCat"; the folders are relative to the data folder.
    explicit ThemeManager(SettingsObject* settings,
                          const QString& iconThemesFolder = "iconthemes",
                          const QString& catPacksFolder = "catpacks");
    ~ThemeManager();
    Q_DISABLE_COPY_MOVE(ThemeManager)

    // Applies the icon theme, the widget theme and the log colours.
    void applyAppearance(bool initial);
    // Only the chosen icon theme, which instance icons are drawn from; reads no folder for a built-in one.
    void applyIconTheme();
    void setIconTheme(const QString& id);
    bool isValidIconTheme(const QString& id) const;
    // Pointers into the registry, valid until the next refresh().
    QList<IconTheme*> getValidIconThemes();
    // False for a theme whose icons would hardly show on the current widget palette (light icons drawn for
    // dark backgrounds, over the light widget theme).
    bool suitsWidgetTheme(const IconTheme& theme) const;
    QDir getIconThemesFolder() const { return m_iconThemeFolder; }
    QDir getCatPacksFolder() const { return m_catPacksFolder; }
    // Reloads both registries; applies nothing.
    void refresh();
    const LogColors& getLogColors() const { return m_logColors; }

    // The picture of pack `id`, or of the chosen pack when `id` is empty.
    QString getCatPack(QString id = QString());
    // Pointers into the registry, valid until the next refresh().
    QList<CatPack*> getValidCatPacks();

    // Title bars are coloured only on macOS; nothing to do here.
    static void setTitlebarColorOnMac(WId, QColor) {}
    static void setTitlebarColorOfAllWindowsOnMac(QColor) {}
    static void stopSettingNewWindowColorsOnMac() {}

private:
    void ensureLoaded() const;
    void initializeIcons();
    void initializeCatPacks();
    void loadCatPackFiles(const QDir& folder, const QStringList& imageFilters);
    QString addIconTheme(IconTheme theme);
    QString addCatPack(std::unique_ptr<CatPack> pack);

    SettingsObject* m_settings = nullptr;
    bool m_loaded = false;
    std::map<QString, IconTheme> m_icons;
    QDir m_iconThemeFolder;
    QDir m_catPacksFolder;
    std::map<QString, std::unique_ptr<CatPack>> m_catPacks;
    LogColors m_logColors;
    const QStringList m_builtinIcons{"pe_colored", "pe_light", "pe_dark", "pe_blue",    "breeze_light", "breeze_dark",
                                     "OSX",        "iOS",      "flat",    "flat_white", "orvidex"};
};
