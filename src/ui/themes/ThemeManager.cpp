#include "ThemeManager.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPalette>

#include "BasicCatPack.h"
#include "BrightTheme.h"
#include "FileCatPack.h"
#include "JsonCatPack.h"
#include "Rainbow.h"
#include "ThemeLog.h"
#include "settings/SettingsObject.h"
#include "util/Exception.h"

ThemeManager::ThemeManager(SettingsObject* settings, const QString& iconThemesFolder, const QString& catPacksFolder)
    : m_settings(settings), m_iconThemeFolder(iconThemesFolder), m_catPacksFolder(catPacksFolder)
{
    // The libraries are static: their resources must be registered by hand before the first look-up.
    Q_INIT_RESOURCE(themeicons);
    Q_INIT_RESOURCE(catbackgrounds);
    QIcon::setFallbackThemeName(QIcon::themeName());
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << m_iconThemeFolder.path());
}

ThemeManager::~ThemeManager() = default;

void ThemeManager::ensureLoaded() const
{
    if (m_loaded)
        return;
    // Looking for themes reads folders; a launch that shows no window never asks.
    auto* self = const_cast<ThemeManager*>(this);
    self->m_loaded = true;
    self->initializeIcons();
    self->initializeCatPacks();
}

void ThemeManager::initializeIcons()
{
    themeDebugLog() << "<> Initializing Icon Themes";
    for (const QString& id : m_builtinIcons) {
        IconTheme theme(id, QString(":/icons/%1").arg(id));
        if (theme.load()) {
            addIconTheme(theme);
            themeDebugLog() << "Loaded Built-In Icon Theme" << id;
        } else {
            themeWarningLog() << "Couldn't load built-in icon theme" << id;
        }
    }

    if (!m_iconThemeFolder.mkpath("."))
        themeWarningLog() << "Couldn't create icon theme folder";
    themeDebugLog() << "Icon Theme Folder Path:" << m_iconThemeFolder.absolutePath();

    const QFileInfoList folders = m_iconThemeFolder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        IconTheme theme(folder.fileName(), folder.absoluteFilePath());
        if (theme.load()) {
            addIconTheme(theme);
            themeDebugLog() << "Loaded Custom Icon Theme from" << folder.absoluteFilePath();
        }
    }
    themeDebugLog() << "<> Icon themes initialized.";
}

QString ThemeManager::addIconTheme(IconTheme theme)
{
    const QString id = theme.id();
    if (m_icons.count(id))
        themeWarningLog() << "IconTheme(" << id << ") not added to prevent id duplication";
    else
        m_icons.emplace(id, std::move(theme));
    return id;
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
    if (!m_loaded && m_builtinIcons.contains(id))
        return true;
    ensureLoaded();
    return !id.isEmpty() && m_icons.count(id);
}

QList<IconTheme*> ThemeManager::getValidIconThemes()
{
    ensureLoaded();
    QList<IconTheme*> themes;
    for (auto& [id, theme] : m_icons)
        themes.append(&theme);
    return themes;
}

bool ThemeManager::suitsWidgetTheme(const IconTheme& theme) const
{
    // The theme's settings icon stands for the whole theme: its mean colour against the window colour.
    const QImage icon = QIcon(theme.path() + "/scalable/settings.svg")
                            .pixmap(QSize(24, 24))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0, weight = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            const double alpha = pixel.alphaF();
            red += pixel.redF() * alpha;
            green += pixel.greenF() * alpha;
            blue += pixel.blueF() * alpha;
            weight += alpha;
        }
    }
    if (weight <= 0)
        return true;
    const QColor mean = QColor::fromRgbF(float(red / weight), float(green / weight), float(blue / weight));
    return Rainbow::contrastRatio(mean, QApplication::palette().color(QPalette::Window)) >= 1.6;
}

void ThemeManager::refresh()
{
    if (!m_loaded) {
        ensureLoaded();
        return;
    }
    m_icons.clear();
    m_catPacks.clear();
    initializeIcons();
    initializeCatPacks();
}

void ThemeManager::applyIconTheme()
{
    setIconTheme(m_settings ? m_settings->get("IconTheme").toString() : QString());
}

void ThemeManager::applyAppearance(bool initial)
{
    // A built-in icon theme is there without listing the theme folders: the start's first paint need not wait
    // for the disk. A theme from the folder loads the lists when it is looked up.
    applyIconTheme();
    // Qt 6.4 has no colour-scheme hint to set; the light palette below is what makes the theme light.
    BrightTheme theme;
    theme.apply(initial);
    m_logColors = ITheme::defaultLogColors(theme.colorScheme());
    themeDebugLog() << "Applied light theme with window color"
                    << QApplication::palette().color(QPalette::Window).name();
}

void ThemeManager::initializeCatPacks()
{
    const std::pair<const char*, QString> builtins[] = {
        {"mauvel", QObject::tr("Background Cat (from Orvidex)")},
        {"tibo", QObject::tr("Tibo ID 11 (drawn by Vellari)")},
        {"tibo-flat", QObject::tr("Tibo ID 11 (flat edition, drawn by Vellari)")},
        {"pondle", QObject::tr("Pondle (drawn by Brisklow)")},
    };
    for (const auto& [id, name] : builtins)
        addCatPack(std::make_unique<BasicCatPack>(id, name));

    if (!m_catPacksFolder.mkpath("."))
        themeWarningLog() << "Couldn't create catpacks folder";
    themeDebugLog() << "CatPacks Folder Path:" << m_catPacksFolder.absolutePath();

    // Listing the image formats loads every image plugin; a folder with nothing in it needs none of them.
    if (m_catPacksFolder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        return;
    const QStringList imageFilters = catPackImageFilters();
    loadCatPackFiles(m_catPacksFolder, imageFilters);

    const QFileInfoList folders = m_catPacksFolder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        const QFileInfo manifest(QDir(folder.absoluteFilePath()).filePath("catpack.json"));
        if (!manifest.isFile()) {
            loadCatPackFiles(QDir(folder.absoluteFilePath()), imageFilters);
            continue;
        }
        themeDebugLog() << "Loading background manifest from:" << manifest.absoluteFilePath();
        try {
            addCatPack(std::make_unique<JsonCatPack>(manifest));
        } catch (const Exception& e) {
            themeWarningLog() << "Couldn't load catpack json:" << e.what();
        }
    }
}

void ThemeManager::loadCatPackFiles(const QDir& folder, const QStringList& imageFilters)
{
    const QFileInfoList files = folder.entryInfoList(imageFilters, QDir::Files);
    for (const QFileInfo& file : files) {
        themeDebugLog() << "Loading CatPack from:" << file.absoluteFilePath();
        addCatPack(std::make_unique<FileCatPack>(file.baseName(), file));
    }
}

QString ThemeManager::addCatPack(std::unique_ptr<CatPack> pack)
{
    const QString id = pack->id();
    if (m_catPacks.count(id))
        themeWarningLog() << "CatPack(" << id << ") not added to prevent id duplication";
    else
        m_catPacks.emplace(id, std::move(pack));
    return id;
}

QString ThemeManager::getCatPack(QString id)
{
    ensureLoaded();
    if (id.isEmpty() && m_settings)
        id = m_settings->get("BackgroundCat").toString();
    auto found = m_catPacks.find(id);
    if (found != m_catPacks.end()) {
        themeDebugLog() << "applying catpack" << id;
        return found->second->path();
    }
    themeWarningLog() << "Tried to get invalid catPack:" << id;
    return m_catPacks.begin()->second->path();
}

QList<CatPack*> ThemeManager::getValidCatPacks()
{
    ensureLoaded();
    QList<CatPack*> packs;
    for (auto& [id, pack] : m_catPacks)
        packs.append(pack.get());
    return packs;
}
