/*
 * Drives the appearance page, its wizard variant and the setup wizard through their real child
 * widgets, found by object name, and compares what they show with what the settings object holds.
 * A typical test builds a fixture with its own settings and theme manager, stores the starting
 * values, and only then creates the page, since the page reads them while it is built. Theme and
 * cat pack lists arrive later from a background read, so tests that need rows wait for the manager
 * first. Spin box and slider changes reach the settings on apply, while picking a theme writes at
 * once.
 */
#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QFontComboBox>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "SettingsPagesFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "settings/SettingsObject.h"
#include "ui/framework/BaseWizardPage.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/SetupWizard.h"
#include "ui/settings/ThemeWizardPage.h"
#include "ui/themes/ThemeManager.h"

namespace {
// Wizard page whose wish for a refresh button is fixed when it is built and which counts its
// refresh calls, so a test can tell which page a click reached and how often.
class RefreshingWizardPage final : public BaseWizardPage
{
public:
    explicit RefreshingWizardPage(bool wantsRefresh) : m_wantsRefresh(wantsRefresh) {}
    void retranslate() override {}
    bool wantsRefreshButton() override { return m_wantsRefresh; }
    void refresh() override { ++refreshes; }

    int refreshes = 0;

private:
    bool m_wantsRefresh;
};

}  // namespace

class AppearanceSettingsTest : public QObject
{
    Q_OBJECT

    struct AppearanceFixture
    {
        AppearanceFixture() : themes(settings.settings(), settings.path("iconthemes"), settings.path("catpacks")) {}
        // The page asks for the registries when it opens; they land from the pool.
        bool listsLanded()
        {
            // Spins the event loop until the manager reports its registries loaded, and returns
            // false after 10 seconds. It covers the lists only; pictures may land later and need a
            // wait of their own.
            return QTest::qWaitFor([this] { return themes.isLoaded(); }, 10000);
        }

        // Must stay declared before the theme manager: members are built in declaration order, and
        // the manager's initializer already calls into this one. Destruction runs the other way,
        // so the manager goes first.
        SettingsPagesFixture settings;
        ThemeManager themes;
    };

    // Gives null when no child has both this name and this type. Callers mostly use the result
    // unchecked, so renaming a widget in the page crashes the test rather than failing a
    // comparison.
    template <typename W>
    static W* child(QWidget* page, const char* name)
    {
        return page->findChild<W*>(name);
    }

private slots:
    // The expected index is 0 for "fit", 1 for "fill" and 2 for everything else. Saving writes the
    // word that belongs to the index, so "stretch" and "Fit" both come back as "strech", the
    // spelling that has to stay readable in existing settings.
    void catScalingIsStoredAsBefore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("savedBack");
        QTest::newRow("fit") << "fit" << 0 << "fit";
        QTest::newRow("fill") << "fill" << 1 << "fill";
        QTest::newRow("old spelling") << "strech" << 2 << "strech";
        QTest::newRow("any other word stretches") << "stretch" << 2 << "strech";
        QTest::newRow("case matters") << "Fit" << 2 << "strech";
    }

    void catScalingIsStoredAsBefore()
    {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        QFETCH(QString, savedBack);
        AppearanceFixture f;
        f.settings.settings()->set("CatFit", stored);
        AppearancePage page(f.settings.settings(), &f.themes);
        QCOMPARE(child<QComboBox>(&page, "catFitComboBox")->currentIndex(), shown);
        // Nothing was touched in the page, so this also pins down that a plain apply rewrites an
        // unrecognised word: "Fit" shows index 2 and is replaced by "strech".
        QVERIFY(page.apply());
        QCOMPARE(f.settings.settings()->get("CatFit").toString(), savedBack);
    }

    void previewFollowsBeforeApplyAndSettingsOnlyOnApply()
    {
        AppearanceFixture f;
        // A stored size that is not a number makes the box show 11. The text itself survives until
        // apply, which is why it is compared again after the preview has changed.
        f.settings.settings()->set("ConsoleFontSize", "large");
        AppearancePage page(f.settings.settings(), &f.themes);
        auto* size = child<QSpinBox>(&page, "fontSizeBox");
        QCOMPARE(size->value(), 11);
        size->setValue(14);
        const QTextDocument* preview = child<QTextEdit>(&page, "consolePreview")->document();
        int lines = 0;
        // Empty blocks are skipped because they hold no fragment whose font could be read. In the
        // others the first fragment stands for the whole line.
        for (QTextBlock block = preview->begin(); block.isValid(); block = block.next()) {
            if (block.text().isEmpty())
                continue;
            ++lines;
            QCOMPARE(block.begin().fragment().charFormat().font().pointSize(), 14);
        }
        // Keeps the loop honest: with an empty preview it would compare nothing and still pass.
        QCOMPARE(lines, 6);
        QCOMPARE(f.settings.settings()->get("ConsoleFontSize").toString(), QString("large"));

        child<QSlider>(&page, "catOpacitySlider")->setValue(0);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child<QWidget>(&page, "catPreview")->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.0);
        // The slider went to 0 and the preview effect followed, but the setting still holds 100,
        // the value it has without this test setting it.
        QCOMPARE(f.settings.settings()->get("CatOpacity").toInt(), 100);

        QVERIFY(page.apply());
        QCOMPARE(f.settings.settings()->get("ConsoleFontSize").toInt(), 14);
        QCOMPARE(f.settings.settings()->get("CatOpacity").toInt(), 0);
    }

    // Each cat pack's thumbnail and the preview of the chosen cat arrive decoded at the size they are shown,
    // not as the whole picture; a file that holds no picture gets none.
    void catPicturesArriveAtTheSizeShown()
    {
        AppearanceFixture f;
        // Twice as wide as high and far larger than a thumbnail, so both the scaling and the kept
        // aspect ratio can be read from the size that arrives.
        QImage picture(800, 400, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        picture.save(&buffer, "PNG");
        writeFixtureFile(f.settings.path("catpacks") + "/zeta.png", png);
        writeFixtureFile(f.settings.path("catpacks") + "/broken.png", "not a picture");
        f.settings.settings()->set("BackgroundCat", "zeta");
        AppearancePage page(f.settings.settings(), &f.themes);
        QVERIFY(f.listsLanded());
        auto* cats = child<QComboBox>(&page, "catPackComboBox");
        const int zeta = cats->findData("zeta");
        QVERIFY(zeta >= 0);
        // The row exists once the lists have landed, but its icon may come later, so it is polled
        // separately. Reading the size before this wait could find no icon at all.
        QTRY_VERIFY_WITH_TIMEOUT(!cats->itemIcon(zeta).isNull(), 10000);
        const QSize thumbnail = cats->itemIcon(zeta).availableSizes().value(0);
        // The picture fills the icon width and its height follows the 2:1 shape: an icon width of
        // 64, for example, would call for 64 x 32.
        QCOMPARE(thumbnail, QSize(cats->iconSize().width(), cats->iconSize().width() / 2));
        QVERIFY(cats->itemIcon(cats->findData("broken")).isNull());
        QVERIFY(!cats->itemIcon(cats->findData("mauvel")).isNull());

        auto* preview = child<QAbstractButton>(&page, "catPreview");
        QTRY_VERIFY_WITH_TIMEOUT(!preview->icon().isNull(), 10000);
        const QSize shown = preview->icon().availableSizes().value(0);
        // Only an upper bound is checked here: the 800 x 400 original would exceed a smaller icon
        // size, while any decoded size that fits passes. The actual size is printed on failure.
        QVERIFY2(shown.width() <= preview->iconSize().width() && shown.height() <= preview->iconSize().height(),
                 qPrintable(QString("%1x%2").arg(shown.width()).arg(shown.height())));

        // A refill keeps the thumbnails until the new ones land.
        QTest::mouseClick(child<QWidget>(&page, "reloadThemesButton"), Qt::LeftButton);
        // Checked straight after the click with no wait, so the new thumbnails have had no time to
        // land. The row is looked up again because a refill may move it.
        QVERIFY(!cats->itemIcon(cats->findData("zeta")).isNull());
    }

    void halloweenErrorLine()
    {
        // The date is a parameter, so both sides of the boundary can be tested on any day: 31
        // October gets the long text, 30 October the plain one.
        QCOMPARE(AppearanceWidget::errorSampleLine(QDate(2024, 10, 31)),
                 QString("[ERROR] OOoooOOOoooo! A spooky error!"));
        QCOMPARE(AppearanceWidget::errorSampleLine(QDate(2024, 10, 30)), QString("[ERROR] A spooky error!"));
    }

    void pickingThemesWritesOnlyChanges()
    {
        AppearanceFixture f;
        AppearancePage page(f.settings.settings(), &f.themes);
        QVERIFY(f.listsLanded());
        auto* icons = child<QComboBox>(&page, "iconsComboBox");
        QCOMPARE(icons->currentData().toString(), QString("pe_colored"));
        // Light icons drawn for dark backgrounds are not offered over the light palette.
        QCOMPARE(icons->findData("pe_light"), -1);
        QVERIFY(icons->findData("OSX") >= 0);
        QStringList changes;
        connect(f.settings.settings(), &SettingsObject::SettingChanged, this,
                [&changes](const Setting& setting, const QVariant&) { changes.append(setting.id()); });

        // Choosing the row that is already current must leave the log of changed settings empty. A
        // combo box sends no index change for this, so nothing should be written.
        icons->setCurrentIndex(icons->currentIndex());
        QCOMPARE(changes, QStringList());
        const int other = icons->findData("pe_dark");
        QVERIFY(other >= 0);
        icons->setCurrentIndex(other);
        // Picking a row writes the setting and switches Qt's icon theme without any apply call.
        // The theme name is global to the process, so it outlives this test's page.
        QCOMPARE(f.settings.settings()->get("IconTheme").toString(), QString("pe_dark"));
        QCOMPARE(QIcon::themeName(), QString("pe_dark"));

        auto* cats = child<QComboBox>(&page, "catPackComboBox");
        QSignalSpy catSignals(&page, &AppearanceWidget::currentCatChanged);
        // Drops the entries the icon pick has just logged, so what follows counts only writes made
        // by the cat handling and the reload.
        changes.clear();
        // Applying the cat that is already chosen still emits the signal once, though no setting
        // changes: listeners are told of the choice itself, not only of a difference.
        page.applyCatTheme(cats->currentIndex());
        QCOMPARE(catSignals.size(), 1);
        QCOMPARE(changes, QStringList());

        // Reloading refills the lists and writes nothing.
        QTest::mouseClick(child<QWidget>(&page, "reloadThemesButton"), Qt::LeftButton);
        QCOMPARE(icons->currentData().toString(), QString("pe_dark"));
        // A write that must not happen cannot be polled for, so the test gives the reload a fixed
        // 200 ms and then checks that the log is still empty and the row unchanged.
        QTest::qWait(200);
        QCOMPARE(changes, QStringList());
        QCOMPARE(icons->currentData().toString(), QString("pe_dark"));
    }

    // Opening the page and "Reload" read the theme folders, the indexes, the manifests and the settings icons
    // on the pool: the page shows what it knew meanwhile, then what the read found, chosen rows kept.
    void theListsArriveFromThePool()
    {
        AppearanceFixture f;
        const QString mine = f.settings.path("iconthemes") + "/mine";
        writeFixtureFile(mine + "/index.theme", "[Icon Theme]\nName=Mine\n");
        writeFixtureFile(mine + "/scalable/settings.svg",
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
                         "<rect width=\"48\" height=\"48\" fill=\"#202020\"/></svg>");
        writeFixtureFile(f.settings.path("catpacks") + "/seasons/catpack.json",
                         R"({"name": "Seasons", "default": "pics"})");
        f.settings.settings()->set("IconTheme", "mine");
        // Held by pointer because the page has to be destroyed in the middle of the test, while
        // the fixture and its theme manager live on.
        auto page = std::make_unique<AppearancePage>(f.settings.settings(), &f.themes);
        auto* icons = child<QComboBox>(page.get(), "iconsComboBox");
        auto* cats = child<QComboBox>(page.get(), "catPackComboBox");
        // No event loop has run since the page was built, so the read cannot have delivered
        // anything yet. A filled list here would mean the folders were read on this thread.
        QCOMPARE(icons->count(), 0);
        QVERIFY(f.listsLanded());
        QCOMPARE(icons->currentData().toString(), QString("mine"));
        QCOMPARE(icons->currentText(), QString("Mine"));
        QVERIFY(!icons->itemIcon(icons->currentIndex()).isNull());
        QVERIFY(cats->findData("seasons") >= 0);

        writeFixtureFile(f.settings.path("iconthemes") + "/later/index.theme", "[Icon Theme]\nName=Later\n");
        QTest::mouseClick(child<QWidget>(page.get(), "reloadThemesButton"), Qt::LeftButton);
        // The new folder is already on disk, yet the list must still lack it right after the
        // click, with the chosen row kept. The wait that follows looks for the row itself, which
        // proves the second read has landed.
        QCOMPARE(icons->findData("later"), -1);
        QCOMPARE(icons->currentData().toString(), QString("mine"));
        QTRY_VERIFY_WITH_TIMEOUT(icons->findData("later") >= 0, 10000);
        QCOMPARE(icons->currentData().toString(), QString("mine"));

        // A page that closes before its read lands is not told.
        QTest::mouseClick(child<QWidget>(page.get(), "reloadThemesButton"), Qt::LeftButton);
        // The reload was requested just before, so its result may arrive when this page is gone.
        // The manager outlives the page and must not deliver to it.
        page.reset();
        AppearancePage next(f.settings.settings(), &f.themes);
        // The next page shows at once what the manager knows.
        QVERIFY(child<QComboBox>(&next, "iconsComboBox")->findData("later") >= 0);
    }

    void wizardPageShowsOnlyTheIconRow()
    {
        AppearanceFixture f;
        ThemeWizardPage page(f.settings.settings(), &f.themes);
        // A widget counts as visible only once its ancestors are shown. Without this call the two
        // visible checks would fail and the hidden ones would pass for the wrong reason.
        page.show();
        QVERIFY(child<QComboBox>(&page, "iconsComboBox")->isVisible());
        QVERIFY(child<QWidget>(&page, "icon1")->isVisible());
        for (const char* hidden : {"catPackComboBox", "catPackFolder", "settingsBox", "consolePreview", "catPreview"})
            QVERIFY2(!child<QWidget>(&page, hidden)->isVisible(), hidden);
        QCOMPARE(page.title(), QString("Appearance"));
        QVERIFY(page.validatePage());
    }

    void wizardShowsRefreshForPagesThatWantIt()
    {
        SetupWizard wizard;
        QCOMPARE(wizard.windowTitle(), QString("Quillmere Launcher Quick Setup"));
        auto* plain = new RefreshingWizardPage(false);
        auto* refreshing = new RefreshingWizardPage(true);
        // The wizard takes ownership of added pages, so they are created with new and never
        // deleted here. They are reached through raw pointers while the wizard lives.
        wizard.addPage(plain);
        wizard.addPage(refreshing);
        wizard.show();
        QAbstractButton* refresh = wizard.button(QWizard::CustomButton1);
        QCOMPARE(refresh->text(), QString("&Refresh"));
        QVERIFY(!refresh->isVisible());

        wizard.next();
        QVERIFY(refresh->isVisible());
        refresh->click();
        // Leaving the page and coming back guards against the button being connected anew on each
        // visit: the second click would then count twice and give 3 refreshes instead of 2.
        wizard.back();
        wizard.next();
        refresh->click();
        QCOMPARE(refreshing->refreshes, 2);
        QCOMPARE(plain->refreshes, 0);
        QCOMPARE(wizard.getCurrentBasePage(), refreshing);
        // An id that belongs to no page gives null rather than some default page.
        QCOMPARE(wizard.getBasePage(-1), nullptr);
    }
};

QUILL_TEST(AppearanceSettingsTest)
#include "AppearanceSettingsTest.moc"
