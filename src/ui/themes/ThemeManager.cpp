#include "ThemeManager.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>

#include "BrightTheme.h"
#include "Rainbow.h"
#include "ThemeCatalogue.h"
#include "ThemeLog.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

namespace {
// The stored name comes from a file: only a folder right inside the themes folder is a theme.
bool isThemeFolderName(const QString& id)
{
    return !id.isEmpty() && !id.contains('/') && !id.contains('\\') && id != "." && id != "..";
}
}  // namespace

ThemeManager::ThemeManager(SettingsObject* settings, const QString& iconThemesFolder, const QString& catPacksFolder)
    : m_settings(settings), m_iconThemeFolder(iconThemesFolder), m_catPacksFolder(catPacksFolder)
{
    // The libraries are static: their resources must be registered by hand before the first look-up.
    Q_INIT_RESOURCE(themeicons);
    Q_INIT_RESOURCE(catbackgrounds);
    QIcon::setFallbackThemeName(QIcon::themeName());
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << m_iconThemeFolder.path());
    // The first window wears the stored theme: one that is not built in has its index looked at on the pool
    // meanwhile.
    const QString stored = m_settings ? m_settings->get("IconTheme").toString() : QString();
    if (!m_builtinIcons.contains(stored) && isThemeFolderName(stored)) {
        m_storedIconTheme = stored;
        m_storedIconThemeLook.emplace(Platform::workPool(), [stored, folder = m_iconThemeFolder.filePath(stored)] {
            IconTheme theme(stored, folder);
            return theme.load();
        });
    }
}

ThemeManager::~ThemeManager() = default;

bool ThemeManager::isLoaded() const
{
    return m_catalogue != nullptr;
}

void ThemeManager::refresh(QObject* receiver, std::function<void()> done)
{
    if (done)
        m_waiting.append({QPointer<QObject>(receiver), std::move(done)});
    const quint64 read = ++m_readsAsked;
    runOnPoolFor(
        &m_reads,
        [builtins = m_builtinIcons, icons = m_iconThemeFolder, cats = m_catPacksFolder] {
            auto catalogue = std::make_shared<ThemeCatalogue>();
            catalogue->iconThemes = readIconThemes(builtins, icons);
            catalogue->catPacks = readCatPacks(cats);
            return catalogue;
        },
        [this, read](const std::shared_ptr<ThemeCatalogue>& catalogue) {
            // An older read that lands after a newer one was asked would show what the folders no longer hold.
            if (read == m_readsAsked)
                take(std::move(*catalogue));
        });
}

void ThemeManager::take(ThemeCatalogue catalogue)
{
    m_catalogue = std::make_unique<ThemeCatalogue>(std::move(catalogue));
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& [receiver, done] : waiting) {
        if (receiver)
            done();
    }
}

void ThemeManager::setIconTheme(const QString& id)
{
    if (!isValidIconTheme(id)) {
        themeWarningLog() << "Tried to set invalid icon theme:" << id;
        return;
    }
    QIcon::setThemeName(id);
}

bool ThemeManager::isValidIconTheme(const QString& id) const
{
    // Every start asks about the chosen theme; a built-in one is there without looking.
    if (m_builtinIcons.contains(id))
        return true;
    if (m_catalogue)
        return !id.isEmpty() && m_catalogue->iconThemes.count(id);
    if (!isThemeFolderName(id))
        return false;
    if (m_storedIconThemeLook && id == m_storedIconTheme) {
        // A look no pool thread has begun yet is taken back by this thread.
        const MainThreadCheck::AllowedHere takenBack;
        return m_storedIconThemeLook->get();
    }
    IconTheme theme(id, m_iconThemeFolder.filePath(id));
    return theme.load();
}

QList<IconTheme*> ThemeManager::getValidIconThemes()
{
    QList<IconTheme*> themes;
    if (m_catalogue) {
        for (auto& [id, theme] : m_catalogue->iconThemes)
            themes.append(&theme);
    }
    return themes;
}

bool ThemeManager::suitsWidgetTheme(const IconTheme& theme) const
{
    // The theme's settings icon stands for the whole theme: its mean colour against the window colour.
    const QColor mean = theme.settingsIconColour();
    if (!mean.isValid())
        return true;
    return Rainbow::contrastRatio(mean, QApplication::palette().color(QPalette::Window)) >= 1.6;
}

void ThemeManager::applyIconTheme()
{
    setIconTheme(m_settings ? m_settings->get("IconTheme").toString() : QString());
}

void ThemeManager::applyAppearance(bool initial)
{
    applyIconTheme();
    // Qt 6.4 has no colour-scheme hint to set; the light palette below is what makes the theme light.
    BrightTheme theme;
    theme.apply(initial);
    m_logColors = ITheme::defaultLogColors(theme.colorScheme());
    themeDebugLog() << "Applied light theme with window color"
                    << QApplication::palette().color(QPalette::Window).name();
}

std::function<QString()> ThemeManager::catPicture(QString id) const
{
    if (id.isEmpty() && m_settings)
        id = m_settings->get("BackgroundCat").toString();
    if (m_catalogue) {
        const auto found = m_catalogue->catPacks.find(id);
        if (found != m_catalogue->catPacks.end())
            return [pack = found->second] { return pack->path(); };
        return [packs = m_catalogue->catPacks, id] { return catPackPicture(packs, id); };
    }
    return [folder = m_catPacksFolder, id] { return catPackPicture(readCatPacks(folder), id); };
}

QList<const CatPack*> ThemeManager::getValidCatPacks()
{
    QList<const CatPack*> packs;
    if (m_catalogue) {
        for (const auto& [id, pack] : m_catalogue->catPacks)
            packs.append(pack.get());
    }
    return packs;
}
