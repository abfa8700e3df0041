/*
 * Checks how ThemeManager finds, accepts and applies icon themes, and which style, palette and log
 * colours result. Tests that need a manager first build a ThemeFixture, whose settings file and
 * theme folders lie in a temporary directory of its own, then construct the manager on those
 * paths. The manager can say whether a theme is there straight after construction, but its list
 * stays empty until themesRead has brought in the registries. Applying a look changes state of the
 * whole process (icon theme name, style, palette, style sheet), so a test sets what it compares
 * instead of relying on what ran before.
 */
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPalette>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThemesRead.h"
#include "filesystem/FileIO.h"
#include "settings/INISettingsObject.h"
#include "ui/themes/BrightTheme.h"
#include "ui/themes/Rainbow.h"
#include "ui/themes/ThemeManager.h"
#include "util/MainThreadCheck.h"

namespace {
// Global settings with the theme keys, and empty data folders for the manager.
struct ThemeFixture
{
    ThemeFixture() : settings(dir.filePath("launcher.cfg"), readFixtureSettings(dir.filePath("launcher.cfg")))
    {
        // A test that stores no theme of its own runs with pe_colored as the chosen one.
        settings.registerSetting("IconTheme", "pe_colored");
        settings.registerSetting("BackgroundCat", "mauvel");
        // These are paths and nothing more. The folders are not made here, so a test can tell from
        // their existence whether the manager has read them yet.
        iconThemes = dir.filePath("iconthemes");
        catPacks = dir.filePath("catpacks");
    }
    // A null index makes a bare folder without index.theme, while an empty but non-null array
    // would still write an empty file. Icons land in the theme's scalable folder, so Qt finds them
    // if the index names that folder under Directories.
    void addIconTheme(const QString& folder, const QByteArray& index, const QStringList& icons = {})
    {
        if (!index.isNull())
            writeFixtureFile(iconThemes + "/" + folder + "/index.theme", index);
        else
            QDir().mkpath(iconThemes + "/" + folder);
        // The square fills the whole icon with one colour, so a single pixel is enough to tell a
        // fixture icon from a built-in one.
        for (const QString& icon : icons)
            writeFixtureFile(iconThemes + "/" + folder + "/scalable/" + icon + ".svg",
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
                             "<rect width=\"48\" height=\"48\" fill=\"#ff00ff\"/></svg>");
    }

    // Must stay the first member: members are built in this order, and settings needs the
    // directory's path. In reverse, settings is destroyed before the directory is removed.
    QTemporaryDir dir;
    INISettingsObject settings;
    QString iconThemes;
    QString catPacks;
};

// Keeps the manager's own order and does not sort, so comparing the result checks the order of the
// themes as well.
QStringList themeIds(ThemeManager& manager)
{
    QStringList ids;
    for (auto* theme : manager.getValidIconThemes())
        ids.append(theme->id());
    return ids;
}
}  // namespace

class ThemeManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void builtInIconThemes()
    {
        // Has to come before the manager is built, so that a built-in theme failing to load at any
        // point below fails the test instead of just being logged.
        QTest::failOnWarning(QRegularExpression("Couldn't load built-in icon theme"));
        ThemeFixture f;
        ThemeManager manager(&f.settings, f.iconThemes, f.catPacks);
        // Before the read an empty id is refused and even the built-in themes are absent from the
        // list.
        QVERIFY(!manager.isValidIconTheme(""));
        QVERIFY(!manager.isLoaded());
        QCOMPARE(themeIds(manager), QStringList());
        QVERIFY(themesRead(manager));
        // Capitals sort before small letters, which puts OSX first. The positions used below rest
        // on this order: 6 is orvidex and 8 is pe_colored.
        QCOMPARE(themeIds(manager), QStringList({"OSX", "breeze_dark", "breeze_light", "flat", "flat_white", "iOS",
                                                 "orvidex", "pe_blue", "pe_colored", "pe_dark", "pe_light"}));
        // The fixture did not make this folder, so the read must have.
        QVERIFY(QFileInfo(f.iconThemes).isDir());
        for (auto* theme : manager.getValidIconThemes())
            QVERIFY(manager.isValidIconTheme(theme->id()));
        QCOMPARE(manager.getValidIconThemes().at(0)->name(), QString("OSX"));
        // The shown name is separate from the id: orvidex is listed as Legacy, while its path
        // still ends in the id.
        QCOMPARE(manager.getValidIconThemes().at(6)->name(), QString("Legacy"));
        QCOMPARE(manager.getValidIconThemes().at(6)->path(), QString(":/icons/orvidex"));
        QCOMPARE(manager.getValidIconThemes().at(8)->name(), QString("Simple (Colored)"));
        QCOMPARE(manager.getIconThemesFolder().path(), f.iconThemes);
        QCOMPARE(manager.getCatPacksFolder().path(), f.catPacks);
    }

    // A start asks only whether the chosen theme is there: nothing is read for a built-in one, and only the
    // chosen folder's index for another; the folders are listed (and made) by the first read on the pool.
    void nothingIsReadUntilAThemeIsNeeded()
    {
        ThemeFixture f;
        f.addIconTheme("mine", "[Icon Theme]\nName=Mine\n");
        ThemeManager manager(&f.settings, f.iconThemes, f.catPacks);
        // Asked without the allowance taken below, since a built-in id can be answered without
        // touching the disk on this thread.
        QVERIFY(manager.isValidIconTheme("pe_colored"));
        {
            // As start-up asks, before any window.
            const MainThreadCheck::AllowedHere beforeAnyWindow;
            QVERIFY(manager.isValidIconTheme("mine"));
            QVERIFY(!manager.isValidIconTheme("not-a-theme"));
            // Joined to the icon theme folder, this id would lead back to the existing theme
            // "mine". A refusal therefore comes from the form of the id and not from a missing
            // index.
            QVERIFY(!manager.isValidIconTheme("../iconthemes/mine"));
        }
        QVERIFY(!QFileInfo::exists(f.catPacks));
        QVERIFY(!manager.isLoaded());
        QVERIFY(themesRead(manager));
        QVERIFY(QFileInfo(f.catPacks).isDir());
        // The same questions again, now that the registries are loaded: the answers must not
        // change, and no allowance is needed.
        QVERIFY(manager.isValidIconTheme("mine"));
        QVERIFY(!manager.isValidIconTheme("not-a-theme"));
    }

    // The registries come from the pool (nothing is listed on the window's thread), with each theme's
    // settings icon; a read that lands after its receiver went tells nobody.
    void theRegistriesAreReadOnThePool()
    {
        ThemeFixture f;
        f.addIconTheme("first", "[Icon Theme]\nName=First\n");
        ThemeManager manager(&f.settings, f.iconThemes, f.catPacks);
        bool toldGone = false;
        {
            // The receiver is destroyed at the closing brace, before this test gets back to the
            // event loop, so the callback has nobody left to tell. The flag is declared outside
            // the block, which keeps the captured reference valid for as long as the test runs.
            QObject gone;
            manager.refresh(&gone, [&toldGone] { toldGone = true; });
        }
        // Added after the first refresh was asked for. A result taken from that earlier read alone
        // could miss this theme, so finding both ids below shows that the later request was
        // honoured too.
        f.addIconTheme("second", "[Icon Theme]\nName=Second\n");
        QVERIFY(themesRead(manager));
        QVERIFY(!toldGone);
        QVERIFY(themeIds(manager).contains("first"));
        QVERIFY(themeIds(manager).contains("second"));
        // The settings icon was decoded with the read.
        for (IconTheme* theme : manager.getValidIconThemes()) {
            if (theme->id() == "pe_colored") {
                QCOMPARE(theme->settingsIcon().size(), QSize(24, 24));
                QVERIFY(theme->settingsIconColour().isValid());
            }
        }
    }

    // The start applies the look before its first paint: no folder is listed or made for it, and a theme from the
    // folder has only its own index read.
    void applyingTheLookListsNoFolder_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("built-in") << "pe_colored";
        QTest::newRow("from the folder") << "custom";
    }

    void applyingTheLookListsNoFolder()
    {
        QFETCH(QString, theme);
        ThemeFixture f;
        if (theme == "custom")
            f.addIconTheme("custom", "[Icon Theme]\nName=Custom\nDirectories=scalable\n", {"settings"});
        // Stored before the manager is built, because its early look at the stored theme happens
        // from construction. invalidIconThemeIsIgnored stores its theme afterwards and has to
        // allow the look on this thread.
        f.settings.set("IconTheme", theme);
        // The stored theme's index is looked at on the pool from the manager's start: applying it reads nothing
        // here.
        ThemeManager manager(&f.settings, f.iconThemes, f.catPacks);
        manager.applyAppearance(true);
        QCOMPARE(QIcon::themeName(), theme);
        QVERIFY(!QFileInfo::exists(f.catPacks));
        QVERIFY(!manager.isLoaded());
    }

    // Four themes times six icons give 24 rows, each named after its pair, such as "pe_colored
    // new".
    void builtInIconsLoad_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("icon");
        for (const char* theme : {"pe_colored", "breeze_dark", "OSX", "orvidex"})
            for (const char* icon : {"new", "settings", "cat", "screenshot-placeholder", "proxy", "worlds"})
                QTest::addRow("%s %s", theme, icon) << theme << icon;
    }
    void builtInIconsLoad()
    {
        QFETCH(QString, theme);
        QFETCH(QString, icon);
        ThemeFixture f;
        ThemeManager manager(&f.settings, f.iconThemes, f.catPacks);
        // No themesRead comes first: a built-in theme can be applied before the registries are
        // loaded.
        manager.setIconTheme(theme);
        // Confirms the switch before looking up the icon, which would otherwise be sought in the
        // theme a previous row left active.
        QCOMPARE(QIcon::themeName(), theme);
        const QIcon loaded = QIcon::fromTheme(icon);
        QVERIFY(!loaded.isNull());
        const QImage image = loaded.pixmap(32, 32).toImage();
        QVERIFY(!image.isNull());
        // An icon that was found can still draw nothing, and a fully transparent image is not
        // null. The scan looks for one pixel with some alpha, and both loops stop as soon as it is
        // found.
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(painted);
    }

    void folderThemes()
    {
        ThemeFixture f;
        // MinSize=16 puts the 16 pixel request made below inside the range this folder serves. The
        // inherited theme supplies icons that "mine" lacks, such as "settings".
        f.addIconTheme("mine",
                       "[Icon Theme]\nName=Mine\nInherits=orvidex\nDirectories=scalable\n\n"
                       "[scalable]\nSize=48\nType=Scalable\nMinSize=16\nMaxSize=256\n",
                       {"cat"});
        // Takes the id of a built-in theme, which must win.
        f.addIconTheme("pe_colored", "[Icon Theme]\nName=Impostor\n");
        // This folder and the next two must not become themes: one has no index, one no Name, and
        // one has its Name in the wrong group. The stray file after them is not a folder at all.
        f.addIconTheme("noindex", QByteArray());
        f.addIconTheme("noname", "[Icon Theme]\nComment=No name here\n");
        f.addIconTheme("othergroup", "[Other]\nName=Wrong group\n");
        writeFixtureFile(f.iconThemes + "/stray.theme", "[Icon Theme]\nName=Not a folder\n");

        // Must be set up before the read that gives the warning. It covers one message and fails
        // the test if none comes, so the second read below needs its own.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[Theme\\] IconTheme\\( \"pe_colored\" \\) not added to prevent "
                                                "id duplication$"));
        ThemeManager manager(&f.settings, f.iconThemes, f.catPacks);
        QVERIFY(themesRead(manager));
        QStringList ids = themeIds(manager);
        QVERIFY(ids.contains("mine"));
        // The 11 built-in themes plus "mine"; the clashing and the incomplete ones add nothing.
        QCOMPARE(ids.size(), 12);
        // The folder theme is sorted in among the built-in ones, between iOS and orvidex, and not
        // added at the end.
        QCOMPARE(ids.indexOf("mine"), ids.indexOf("iOS") + 1);
        QCOMPARE(manager.getValidIconThemes().at(ids.indexOf("pe_colored"))->path(), QString(":/icons/pe_colored"));

        // The folder theme is found by Qt and lends its own icons; the rest comes from the theme it inherits.
        manager.setIconTheme("mine");
        const QImage cat = QIcon::fromTheme("cat").pixmap(16, 16).toImage();
        // The centre pixel has the fixture's fill, so the icon came from "mine" and not from the
        // inherited orvidex.
        QCOMPARE(QColor(cat.pixel(8, 8)), QColor("#ff00ff"));
        QVERIFY(!QIcon::fromTheme("settings").isNull());

        // A theme added later appears after refresh.
        f.addIconTheme("later", "[Icon Theme]\nName=Later\n");
        // Once the registries are loaded they give the answer, so a folder that appeared since is
        // unknown until the next read.
        QVERIFY(!manager.isValidIconTheme("later"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not added to prevent id duplication"));
        QVERIFY(themesRead(manager));
        QVERIFY(manager.isValidIconTheme("later"));
        QCOMPARE(QIcon::themeName(), QString("mine"));  // refresh applies nothing
    }

    void invalidIconThemeIsIgnored()
    {
        ThemeFixture f;
        ThemeManager manager(&f.settings, f.iconThemes, f.catPacks);
        // Gives the process a known theme, so that the check below can show it was kept when the
        // invalid one was refused.
        manager.setIconTheme("flat");
        f.settings.set("IconTheme", "gone");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[Theme\\] Tried to set invalid icon theme: \"gone\"$"));
        {
            // Stored after the manager started: the missing theme's folder is looked at here.
            const MainThreadCheck::AllowedHere beforeAnyWindow;
            manager.applyAppearance(true);
        }
        QCOMPARE(QIcon::themeName(), QString("flat"));
        // The rest of the appearance still applies.
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(137, 207, 84));
    }

    void appearanceApplies()
    {
        ThemeFixture f;
        f.settings.set("IconTheme", "breeze_light");
        ThemeManager manager(&f.settings, f.iconThemes, f.catPacks);
        // Set on purpose, so that the empty style sheet checked below shows that applying the look
        // cleared it.
        qApp->setStyleSheet("QWidget { color: red; }");
        manager.applyAppearance(true);

        QCOMPARE(QIcon::themeName(), QString("breeze_light"));
        // The cast gives null for a style that is not a proxy. The wrapped style must be Fusion,
        // and the proxy must carry that name too.
        auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name().toLower(), QString("fusion"));
        QCOMPARE(style->objectName().toLower(), QString("fusion"));
        QCOMPARE(qApp->styleSheet(), QString());

        const QPalette palette = QApplication::palette();
        QCOMPARE(palette.color(QPalette::Highlight), QColor(137, 207, 84));
        QCOMPARE(palette.color(QPalette::Window), QColor(255, 255, 255));
        QCOMPARE(palette.color(QPalette::WindowText), QColor(17, 17, 17));
        QCOMPARE(palette.color(QPalette::PlaceholderText), QColor(90, 98, 106));
        // Comparing through rgb() looks at 8-bit channels, so a blended colour may differ below
        // that precision. The disabled text is half way between black text and white window: 255 /
        // 2 = 127.5, rounded to 128.
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Window).rgb(), qRgb(255, 255, 255));
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text).rgb(), qRgb(128, 128, 128));
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Text), QColor(0, 0, 0));

        QWidget widget;
        // A disabled widget resolves its colours from the Disabled group, so this checks that the
        // application's palette reaches a real widget.
        widget.setEnabled(false);
        QCOMPARE(widget.palette().color(widget.backgroundRole()).rgb(), qRgb(255, 255, 255));
        QCOMPARE(widget.palette().color(QPalette::Text).rgb(), qRgb(128, 128, 128));

        const LogColors& colors = manager.getLogColors();
        QCOMPARE(colors.foreground.value(MessageLevel::StdErr), QColor(178, 34, 34));
        QCOMPARE(colors.foreground.value(MessageLevel::Launcher), QColor(128, 0, 128));
        QCOMPARE(colors.foreground.value(MessageLevel::Debug), QColor(0, 128, 0));
        QCOMPARE(colors.foreground.value(MessageLevel::Warning), QColor(255, 165, 0));
        QCOMPARE(colors.foreground.value(MessageLevel::Error), QColor(255, 0, 0));
        QCOMPARE(colors.foreground.value(MessageLevel::Fatal), QColor(255, 0, 0));
        // Asks contains() because value() would return an invalid colour for a missing key without
        // saying that the key is missing.
        QVERIFY(!colors.foreground.contains(MessageLevel::Info));
        QCOMPARE(colors.background.keys(), QList<MessageLevel>({MessageLevel::Fatal}));
        QCOMPARE(colors.background.value(MessageLevel::Fatal), QColor(0, 0, 0));
    }

    void darkPaletteTintsLogColours()
    {
        // defaultLogColors depends on the palette it is given and not on the application's, so no
        // manager or applied look is needed.
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::Text, QColor(240, 240, 240));
        const LogColors colors = ITheme::defaultLogColors(dark);
        const QColor launcher = colors.foreground.value(MessageLevel::Launcher);
        QVERIFY(launcher != QColor(128, 0, 128));
        // Pins the direction and not an exact colour: on a dark base the launcher colour must be
        // lighter than the one a light palette gives.
        QVERIFY(Rainbow::luma(launcher) > Rainbow::luma(QColor(128, 0, 128)));
        // The same six levels that appearanceApplies checks one by one, from StdErr to Fatal.
        QCOMPARE(colors.foreground.size(), 6);
    }

    void brightThemeValues()
    {
        BrightTheme theme;
        QCOMPARE(theme.id(), QString("bright"));
        QCOMPARE(theme.name(), QString("Bright"));
        QCOMPARE(theme.qtTheme(), QString("Fusion"));
        QVERIFY(!theme.hasStyleSheet());
        QCOMPARE(theme.fadeAmount(), 0.5);
        QCOMPARE(theme.searchPaths(), QStringList());
        // The theme brings no log foregrounds of its own: they equal the defaults worked out from
        // its own palette.
        QCOMPARE(theme.logColorScheme().foreground, ITheme::defaultLogColors(theme.colorScheme()).foreground);
    }
};

QUILL_TEST(ThemeManagerTest)
#include "ThemeManagerTest.moc"
