#pragma once

#include <QColor>
#include <QDir>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

#include "CatPack.h"
#include "IconTheme.h"
#include "LogColors.h"
#include "tasks/PoolWork.h"

class SettingsObject;
struct ThemeCatalogue;

// Registry of icon themes and cat packs, and the one place that styles the whole application. The registries
// are read on the pool when first asked for and handed over whole.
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
    // A built-in theme is known without looking. Another one is looked up in the registry; before the registry
    // landed, the stored one as the look started with the manager found it, any other in its own folder (one
    // index file, for a thread that may wait).
    bool isValidIconTheme(const QString& id) const;
    // Pointers into the registry, valid until the next read lands; empty before the first.
    QList<IconTheme*> getValidIconThemes();
    // False for a theme whose icons would hardly show on the current widget palette (light icons drawn for
    // dark backgrounds, over the light widget theme).
    bool suitsWidgetTheme(const IconTheme& theme) const;
    QDir getIconThemesFolder() const { return m_iconThemeFolder; }
    QDir getCatPacksFolder() const { return m_catPacksFolder; }
    // Whether a read of both registries has landed.
    bool isLoaded() const;
    // Reads both registries again on the pool; when the newest read asked for lands it replaces them and `done`
    // runs, unless the receiver is gone by then. Applies nothing.
    void refresh(QObject* receiver, std::function<void()> done = {});
    const LogColors& getLogColors() const { return m_logColors; }

    // Answers, on any thread, today's picture of pack `id`, or of the chosen pack when `id` is empty. Before the
    // registry landed the answer reads the cat packs folder itself: it is for the pool.
    std::function<QString()> catPicture(QString id = QString()) const;
    // Pointers into the registry, valid until the next read lands; empty before the first.
    QList<const CatPack*> getValidCatPacks();

    // Title bars are coloured only on macOS; nothing to do here.
    static void setTitlebarColorOnMac(WId, QColor) {}
    static void setTitlebarColorOfAllWindowsOnMac(QColor) {}
    static void stopSettingNewWindowColorsOnMac() {}

private:
    void take(ThemeCatalogue catalogue);

    SettingsObject* m_settings = nullptr;
    QDir m_iconThemeFolder;
    QDir m_catPacksFolder;
    std::unique_ptr<ThemeCatalogue> m_catalogue;
    // Receives the reads' hand-overs: one that lands after the manager went is dropped with it.
    QObject m_reads;
    quint64 m_readsAsked = 0;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
    LogColors m_logColors;
    // The stored icon theme, when it is not built in, and the look at its index on the pool.
    QString m_storedIconTheme;
    std::optional<AwaitedPoolResult<bool>> m_storedIconThemeLook;
    const QStringList m_builtinIcons{"pe_colored", "pe_light", "pe_dark", "pe_blue",    "breeze_light", "breeze_dark",
                                     "OSX",        "iOS",      "flat",    "flat_white", "orvidex"};
};
