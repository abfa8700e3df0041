#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "TestRegistry.h"
#include "ThemesRead.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/ResourceKinds.h"
#include "settings/INISettingsObject.h"
#include "ui/themes/ThemeManager.h"

namespace {
// Every way the code names a theme icon: direct look-ups, icons of the forms, tile badges and the pages
// that carry an icon name of their own.
const QRegularExpression g_iconNameUses[] = {
    QRegularExpression("(?:fromTheme|hasThemeIcon)\\(\\s*(?:QStringLiteral\\()?\"([^\"]+)\""),
    QRegularExpression("<iconset theme=\"([^\"]+)\""),
    QRegularExpression("badges\\s*<<\\s*\"([^\"]+)\""),
    QRegularExpression("new (?:InstallLoaderPage|InstallJavaPage)\\(\\s*\"[^\"]+\",\\s*\"([^\"]+)\""),
    // The identity of a pack page: id, name (perhaps marked for translation), icon, help page.
    QRegularExpression("(?:PackSearchPage|SortedPackPage|PlatformPackPage)\\(\\{\\s*\"[^\"]*\",\\s*(?:QT_TR_NOOP\\()?"
                       "\"[^\"]*\"\\)?,\\s*\"([^\"]+)\""),
};
const QRegularExpression g_previewIcons("kAppearancePreviewIcons\\[\\]\\s*=\\s*\\{([^}]*)\\}");
const QRegularExpression g_literal("\"([^\"]+)\"");

QSet<QString> iconNamesUsedByTheCode()
{
    QSet<QString> names;
    QDirIterator files(QStringLiteral(QUILL_SOURCE_DIR) + "/src", {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression& use : g_iconNameUses)
            for (const QRegularExpressionMatch& match : use.globalMatch(text))
                names.insert(match.captured(1));
        for (const QRegularExpressionMatch& list : g_previewIcons.globalMatch(text))
            for (const QRegularExpressionMatch& name : g_literal.globalMatch(list.captured(1)))
                names.insert(name.captured(1));
    }
    // Names that are data: the page icons of the kind rows and the icons of the registered platforms.
    for (const ResourceKind* kind : ResourceKinds::builtIn())
        names.insert(kind->page.icon);
    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    for (const auto& platform : platforms.all())
        names.insert(platform->iconName());
    names.remove(QString());
    return names;
}
}  // namespace

// The shipped icon themes hold every icon the interface asks for, each drawn in the theme's own style.
class IconThemeCoverageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyNameTheCodeUsesIsInEveryShippedTheme()
    {
        const QSet<QString> names = iconNamesUsedByTheCode();
        // The scan itself must keep finding the names, or this test would pass on nothing.
        for (const char* known :
             {"status-running", "status-good", "star", "noaccount", "tag", "java", "launch", "forge", "mojang", "cat",
              "loadermods", "shaderpacks", "worlds", "modrinth", "flame", "technic", "atlauncher", "ftb_logo"})
            QVERIFY2(names.contains(known), known);

        QTemporaryDir data;
        INISettingsObject settings(data.filePath("launcher.cfg"), readFixtureSettings(data.filePath("launcher.cfg")));
        settings.registerSetting("IconTheme", "pe_colored");
        settings.registerSetting("BackgroundCat", "mauvel");
        ThemeManager manager(&settings, data.filePath("iconthemes"), data.filePath("catpacks"));
        QVERIFY(themesRead(manager));
        const QList<IconTheme*> themes = manager.getValidIconThemes();
        QCOMPARE(themes.size(), 11);
        QStringList missing;
        for (const IconTheme* theme : themes)
            for (const QString& name : names)
                if (!QFile::exists(theme->path() + "/scalable/" + name + ".svg"))
                    missing << theme->id() + "/" + name;
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // Light icons vanish on the light widget theme; themes drawn for dark backgrounds are told apart.
    void themesDrawnForDarkBackgroundsAreToldApart()
    {
        QTemporaryDir data;
        INISettingsObject settings(data.filePath("launcher.cfg"), readFixtureSettings(data.filePath("launcher.cfg")));
        settings.registerSetting("IconTheme", "pe_colored");
        settings.registerSetting("BackgroundCat", "mauvel");
        ThemeManager manager(&settings, data.filePath("iconthemes"), data.filePath("catpacks"));
        manager.applyAppearance(true);
        QVERIFY(themesRead(manager));
        QStringList unsuitable;
        for (const IconTheme* theme : manager.getValidIconThemes())
            if (!manager.suitsWidgetTheme(*theme))
                unsuitable << theme->id();
        unsuitable.sort();
        QCOMPARE(unsuitable, (QStringList{"breeze_dark", "flat_white", "pe_light"}));
    }
};

QUILL_TEST(IconThemeCoverageTest)
#include "IconThemeCoverageTest.moc"
