/*
 * Checks what the home page shows by driving it through its setters and reading the widgets back
 * by object name. A HomeRig supplies the page together with a fake community site, and
 * FakeCommunitySite::profile builds the profile objects the tests push in. The first class covers
 * texts and badges, largely through a table run in English and French. The second covers progress,
 * layout, enabled controls, signals, feed requests and restyling. Tests build their own rig, so
 * page state does not carry from one to the next; the exception is the application style, which
 * one test replaces and then puts back.
 */
#include <QFontDatabase>
#include <QMenu>
#include <QProgressBar>
#include <QProxyStyle>
#include <QSet>
#include <QSignalSpy>

#include "HomeRig.h"
#include "TestRegistry.h"
#include "community/site/ui/QuillmereFeed.h"

namespace {
// Puts the home into a named state, in the language asked for.
void applyTextState(HomeRig& rig, const QString& state, bool french)
{
    // A name that matches no branch, such as "fresh" in the table, gets only the setState call
    // below, so a misspelt state would silently test the starting page.
    QuillmereHome& home = *rig.home;
    home.setState(true, true, french);
    const QJsonObject granted = FakeCommunitySite::profile("granted", "Builder_Two");
    if (state == "empty profile") {
        home.setDiscordState(true, false, {}, {});
    } else if (state == "guild") {
        home.setDiscordState(true, false, FakeCommunitySite::profile("guild_required"), {});
    } else if (state == "pending") {
        home.setDiscordState(true, false, FakeCommunitySite::profile("pending"), {});
    } else if (state == "verify") {
        home.setPackState(false, false, {}, "Not verified", -1, {});
    } else if (state == "install") {
        // Repeats setState with the first flag false, which is what brings up the install text.
        // The language has to be passed again because this call sets all three values.
        home.setState(false, true, french);
        home.setPackState(false, false, {}, "Missing", -1, {});
    } else if (state == "syncing") {
        home.setPackState(false, true, {}, "Installing", 40, {});
    } else if (state == "names differ") {
        // The two names must differ for the mismatch text to appear: the profile says Builder_Two
        // while the pushed game account is Miner_One.
        home.setDiscordState(true, false, granted, {});
        rig.pushReadyGame("Miner_One");
        home.setJoinOnPlay(true);
    } else if (state == "game busy") {
        home.setDiscordState(true, false, granted, {});
        rig.pushReadyGame();
        home.setGameBusy(true);
    } else if (state == "local start") {
        home.setLocalMode(true, {});
    }
}
}  // namespace

// The page's texts by state, in both languages.
class QuillmereHomeTextsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before texts() and then calls texts() once per row. A row gives the view,
    // a state name understood by applyTextState, the object name of the widget and its text in
    // each language.
    void texts_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // The view travels as an int and texts() casts it back, so the table needs no meta type
        // for HomeView.
        const int standalone = int(HomeView::Standalone);
        QTest::newRow("step 1 heading") << standalone << "fresh"
                                        << "heading"
                                        << "Connect Discord"
                                        << "Connecter Discord";
        QTest::newRow("step 1 eyebrow") << standalone << "fresh"
                                        << "eyebrow" << QString::fromUtf8("Step 1 · Discord")
                                        << QString::fromUtf8("Étape 1 · Discord");
        // This row and the next read the same button on the same view. Only setLocalMode(true)
        // separates them, and it turns "Open website" into "Connect Discord".
        QTest::newRow("without local mode the site opens") << standalone << "fresh"
                                                           << "discord"
                                                           << "Open website"
                                                           << "Ouvrir le site";
        QTest::newRow("local mode connects") << standalone << "local start"
                                             << "discord"
                                             << "Connect Discord"
                                             << "Connecter Discord";
        // Here the Discord flag is true but the profile object is empty, so the page has moved
        // past the step 1 heading and asks for verification instead.
        QTest::newRow("empty profile heading")
            << standalone << "empty profile"
            << "heading"
            << "Verify your Quillmere access" << QString::fromUtf8("Vérifier votre accès Quillmere");
        QTest::newRow("empty profile access detail") << standalone << "empty profile"
                                                     << "detail3"
                                                     << "Refresh to verify your profile."
                                                     << "Actualisez pour vérifier votre dossier.";
        QTest::newRow("guild heading") << standalone << "guild"
                                       << "heading"
                                       << "Join the Quillmere Discord"
                                       << "Rejoindre le Discord Quillmere";
        QTest::newRow("guild access detail") << standalone << "guild"
                                             << "detail3"
                                             << "Join Discord from your profile on the website."
                                             << "Rejoignez le Discord depuis votre dossier sur le site.";
        QTest::newRow("pending badge") << standalone << "pending"
                                       << "status3"
                                       << "Pending"
                                       << "En attente";
        QTest::newRow("pending heading") << standalone << "pending"
                                         << "heading" << QString::fromUtf8("Quillmere access — Pending")
                                         << QString::fromUtf8("Accès Quillmere — En attente");
        // One button carries the three texts of this row and the next two: repair when the pack is
        // not verified, install when setState's first flag is false, and cancel while the pack
        // state reports a sync at 40.
        QTest::newRow("verify or repair") << standalone << "verify"
                                          << "install"
                                          << "Verify / repair" << QString::fromUtf8("Vérifier / réparer");
        QTest::newRow("install without instance") << standalone << "install"
                                                  << "install"
                                                  << "Install Quillmere"
                                                  << "Installer Quillmere";
        QTest::newRow("cancel while syncing") << standalone << "syncing"
                                              << "install"
                                              << "Cancel"
                                              << "Annuler";
        // The sentence is put together from two sources: Miner_One comes from the pushed game and
        // Builder_Two from the granted profile.
        QTest::newRow("names differ") << standalone << "names differ"
                                      << "helpText"
                                      << QString::fromUtf8(
                                             "Minecraft account: Miner_One · Quillmere profile: "
                                             "Builder_Two. Connect the matching account.")
                                      << QString::fromUtf8(
                                             "Compte Minecraft : Miner_One · Dossier Quillmere : "
                                             "Builder_Two. Connectez le compte correspondant.");
        QTest::newRow("game running") << standalone << "game busy"
                                      << "play"
                                      << "Game running"
                                      << "Jeu en cours";
        QTest::newRow("dashboard heading") << int(HomeView::Dashboard) << "pending"
                                           << "heading"
                                           << "Play"
                                           << "Jouer";
        // No state sets the time, so this row depends on the rig giving the page a fixed clock at
        // 2 March 2026, 09:05. It also covers the weekday and month names in both languages.
        QTest::newRow("dashboard clock") << int(HomeView::Dashboard) << "fresh"
                                         << "subtitle" << QString::fromUtf8("Monday 2 March 2026 · 09:05")
                                         << QString::fromUtf8("Lundi 2 mars 2026 · 09:05");
        QTest::newRow("setup page name") << int(HomeView::Setup) << "fresh"
                                         << "setupToggle"
                                         << "View home" << QString::fromUtf8("Voir l’accueil");
    }

    void texts()
    {
        QFETCH(int, view);
        QFETCH(QString, state);
        QFETCH(QString, widget);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // A new rig per language keeps anything the English pass left behind out of the French
        // one. A failed QCOMPARE returns from the function, so a wrong English text ends the row
        // before French is tried.
        for (const bool inFrench : {false, true}) {
            HomeRig rig{HomeView(view)};
            applyTextState(rig, state, inFrench);
            const QString expected = inFrench ? french : english;
            // The table does not say what kind of widget it names. The button lookup goes first,
            // and a null result means the text is read as a label's.
            if (auto* pushButton = rig.button(widget))
                QCOMPARE(pushButton->text(), expected);
            else
                QCOMPARE(rig.label(widget), expected);
        }
    }

    void pageNamesFollowTheLanguage()
    {
        HomeRig setup{HomeView::Setup};
        QCOMPARE(setup.home->id(), "setup");
        QCOMPARE(setup.home->displayName(), "Getting started");
        // Without an argument the rig uses its default view, whose id is "home". The name is then
        // read after switching to French, to show that it follows setState and is not fixed at
        // construction.
        HomeRig home;
        QCOMPARE(home.home->id(), "home");
        home.home->setState(true, true, true);
        QCOMPARE(home.home->displayName(), "Jouer");
        QVERIFY(!home.home->icon().isNull());
    }

    void dashboardClockTicksWhileShown()
    {
        HomeRig rig{HomeView::Dashboard};
        QDateTime now(QDate(2026, 3, 2), QTime(9, 5));
        // The lambda holds a reference to now, so changing the variable moves the page's time
        // without another setTiming call.
        rig.home->setTiming({0.01, [&now] { return now; }});
        QCOMPARE(rig.label("subtitle"), QString::fromUtf8("Monday 2 March 2026 · 09:05"));
        now = now.addSecs(60);
        // The clock source already says 09:06, yet the hidden page must still read 09:05 after the
        // wait. This is what ties the ticking to being shown.
        QTest::qWait(50);
        QCOMPARE(rig.label("subtitle"), QString::fromUtf8("Monday 2 March 2026 · 09:05"));
        rig.home->show();
        // qWaitFor runs the event loop and returns as soon as the text changes, so 5000 ms is only
        // the upper limit.
        QVERIFY(QTest::qWaitFor([&] { return rig.label("subtitle").endsWith("09:06"); }, 5000));
        QVERIFY(!rig.shown("eyebrow"));
    }

    void pendingMarksTheAccessRowWaiting()
    {
        HomeRig rig;
        rig.home->setDiscordState(true, false, FakeCommunitySite::profile("pending"), {});
        QCOMPARE(rig.kind("number3"), "waiting");
        QCOMPARE(rig.kind("status3"), "waiting");
        // Waiting and active are separate properties: a pending row 3 is still the active step and
        // carries both.
        QCOMPARE(rig.find("step3")->property("waiting").toBool(), true);
        QCOMPARE(rig.find("step3")->property("active").toBool(), true);
        QCOMPARE(rig.kind("number1"), "complete");
        // Reuses the same page so that the waiting marks have to be cleared, not merely absent.
        // After a rejection the badge turns to error while the number goes back to current.
        rig.home->setDiscordState(true, false, FakeCommunitySite::profile("rejected"), {});
        QCOMPARE(rig.kind("status3"), "error");
        QCOMPARE(rig.kind("number3"), "current");
        QCOMPARE(rig.find("step3")->property("waiting").toBool(), false);
    }

    void buttonsTakeTheBadgesPlaceButStepFives()
    {
        // The setup page keeps its steps in view once the community opens.
        HomeRig rig{HomeView::Setup};
        rig.home->setDiscordState(true, false, FakeCommunitySite::profile("granted"), {});
        // Signed in to the community, the Microsoft step waits for approval instead of offering a sign-in.
        QVERIFY(rig.shown("microsoft"));
        QVERIFY(!rig.shown("status2"));
        QVERIFY(!rig.button("microsoft")->isEnabled());
        QCOMPARE(rig.button("microsoft")->toolTip(), "Sign-in awaits Microsoft/Mojang approval.");
        // Step 1 is done and offers no button, so its badge is visible. Step 2 above is the
        // opposite case, with a button and no badge.
        QVERIFY(rig.shown("status1"));
        QVERIFY(!rig.shown("discord"));
        // Step 5 is the exception: its button and badge are visible together. The badge has its
        // own wording, "Not prepared", rather than the pushed "Not verified".
        rig.home->setPackState(false, false, {}, "Not verified", -1, {});
        QVERIFY(rig.shown("install"));
        QVERIFY(rig.shown("status5"));
        QCOMPARE(rig.label("status5"), "Not prepared");
    }

    void installStaysHiddenForAnExistingInstanceWithoutPackState()
    {
        // No setPackState call is made here, so visibility rests on setState's first flag alone:
        // hidden at the start, shown once the flag is false.
        HomeRig rig;
        QVERIFY(!rig.shown("install"));
        rig.home->setState(false, true, false);
        QVERIFY(rig.shown("install"));
    }

    void workspaceTitleHidesTheHeadingForGood()
    {
        HomeRig rig{HomeView::Dashboard};
        // isVisible() is true only when the widget and its ancestors are shown, so without this
        // call the final check would pass for the wrong reason.
        rig.home->show();
        QVERIFY(rig.find("heading")->isVisible());
        rig.home->useWorkspaceTitle();
        // Two further updates follow the title change, because either refresh could bring the
        // heading back. Its text must still be kept up to date while hidden, as the last line
        // checks.
        rig.home->setDiscordState(true, false, FakeCommunitySite::profile("granted"), {});
        rig.home->setEmbedded(true);
        QVERIFY(!rig.find("heading")->isVisible());
        QCOMPARE(rig.label("heading"), "Play");
    }

    void microsoftMessageShowsItsFirstLine()
    {
        HomeRig rig;
        const QString message = "Open the page <img src=\"http://127.0.0.1:1/x.png\">\nand enter the code";
        // The label keeps the first line exactly as sent, while the tooltip holds the whole
        // message with its markup escaped. Qt tooltips render text that looks like HTML, so an
        // unescaped tag would be treated as an image.
        rig.home->setMicrosoftSignInState(HomeSignIn::DeveloperTest, false, {}, message);
        QCOMPARE(rig.label("detail2"), "Open the page <img src=\"http://127.0.0.1:1/x.png\">");
        const QString tip = rig.find("detail2")->toolTip();
        QVERIFY2(!tip.contains("<img"), qPrintable(tip));
        QVERIFY(tip.contains("&lt;img"));
        QVERIFY(tip.contains("enter the code"));
        QCOMPARE(rig.button("microsoft")->text(), QString::fromUtf8("Test Microsoft · dev"));
        // A message without markup reaches the tooltip unchanged, line break included.
        rig.home->setMicrosoftSignInState(HomeSignIn::Live, false, {}, "Line one\nLine two");
        QCOMPARE(rig.label("detail2"), "Line one");
        QCOMPARE(rig.find("detail2")->toolTip(), "Line one\nLine two");
    }
};

// Counts the polishes the style sheet's style hands down to the application style.
class PolishCountingStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    // Records the widget and then forwards to the base, so styling still takes place. Overriding
    // this overload hides the ones for palettes and the application, which the using declaration
    // below brings back.
    void polish(QWidget* widget) override
    {
        polished.insert(widget);
        ++count;
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    // The pointers serve only as identities for contains(). A widget polished twice appears once
    // here but adds two to count.
    QSet<QWidget*> polished;
    int count = 0;
};

// The play controls, the footer and the page's layout.
class QuillmereHomeFooterTest : public QObject
{
    Q_OBJECT
private slots:
    void progressBarByState_data()
    {
        QTest::addColumn<bool>("packKnown");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("format");
        // A progress of -1 gives the range 0 to 0, which QProgressBar draws as a busy indicator. A
        // known 0 keeps the range 0 to 100, so "not known" and "nothing done yet" stay distinct.
        QTest::newRow("unknown share") << true << -1 << 0 << 0 << "%p%";
        QTest::newRow("known zero") << true << 0 << 100 << 0 << "%p%";
        QTest::newRow("half way") << true << 50 << 100 << 50 << "%p%";
        QTest::newRow("simulation") << false << 0 << 100 << 0 << QString::fromUtf8("Simulation · %p%");
    }

    void progressBarByState()
    {
        QFETCH(bool, packKnown);
        QFETCH(int, progress);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(QString, format);
        HomeRig rig;
        if (packKnown) {
            rig.home->setPackState(false, true, {}, "Installing", progress, {});
        } else {
            // The simulated installation is started as a user would, by switching to local mode
            // and clicking install. The progress column plays no part on this path.
            rig.home->setLocalMode(true, {});
            rig.button("install")->click();
        }
        auto* bar = rig.find<QProgressBar>("installationProgress");
        QVERIFY(rig.shown("installationProgress"));
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), maximum);
        QCOMPARE(bar->value(), value);
        QCOMPARE(bar->format(), format);
    }

    void codeKeepsThePageFontWithoutACodeFont()
    {
        // The project ships no code font, so both code labels follow the page's own font.
        HomeRig rig;
        // addApplicationFont returns -1 when a font cannot be loaded, and the family list for that
        // id is empty. This confirms the precondition before the labels are examined.
        QVERIFY(QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(":/quillmere/Sga-Regular.ttf"))
                    .isEmpty());
        // Style sheet fonts are applied on polishing, and the page is never shown here, so
        // polishing is forced before any font is read.
        rig.home->ensurePolished();
        for (const char* name : {"codeValue", "readyCodeValue"}) {
            // WA_SetFont marks a widget that was given a font of its own. Neither code label may
            // have it, and both must resolve to the same family as an ordinary detail label.
            QVERIFY2(!rig.find(name)->testAttribute(Qt::WA_SetFont), name);
            QCOMPARE(rig.find(name)->font().family(), rig.find("detail1")->font().family());
        }
    }

    void embeddedHomeDropsItsTools()
    {
        HomeRig rig;
        rig.home->setLocalMode(true, {});
        const QStringList tools = {"mods", "advanced", "news", "site", "footerVersion"};
        for (const QString& name : tools)
            QVERIFY2(rig.shown(name), qPrintable(name));
        QVERIFY(rig.shown("header"));
        rig.home->setEmbedded(true);
        for (const QString& name : tools)
            QVERIFY2(!rig.shown(name), qPrintable(name));
        QVERIFY(!rig.shown("header"));
        QVERIFY(rig.shown("footer"));
        // A later state push refreshes the page and must not bring the tools back while it is
        // embedded.
        rig.home->setState(true, true, false);
        QVERIFY(!rig.shown("mods"));
        // Embedding can be undone: the tools and the header return, and the header's parent is
        // limited to a width of 960 again.
        rig.home->setEmbedded(false);
        QVERIFY(rig.shown("mods"));
        QVERIFY(rig.shown("header"));
        QCOMPARE(rig.home->findChild<QWidget*>("header")->parentWidget()->maximumWidth(), 960);
    }

    void gameRunningDisablesPlayAndInstall()
    {
        HomeRig rig;
        rig.home->setDiscordState(true, false, FakeCommunitySite::profile("granted"), {});
        rig.pushReadyGame();
        // Both buttons are confirmed enabled first, so that the disabled state below can only come
        // from setGameBusy.
        QVERIFY(rig.button("play")->isEnabled());
        QVERIFY(rig.button("install")->isEnabled());
        rig.home->setGameBusy(true);
        QVERIFY(!rig.button("play")->isEnabled());
        QVERIFY(!rig.button("install")->isEnabled());
        QVERIFY(!rig.button("playModes")->isEnabled());
        QCOMPARE(rig.label("helpText"), "The game is starting or running. Game logs remain available.");
    }

    void playModeMenuChoosesTheMode()
    {
        HomeRig rig;
        QSignalSpy modes(rig.home.get(), &QuillmereHome::playModeChanged);
        const QList<QAction*> entries = rig.button("playModes")->menu()->actions();
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries.at(0)->isChecked());
        // Triggering the second entry must emit exactly one signal carrying true, move the check
        // mark and rename the play button.
        entries.at(1)->trigger();
        QCOMPARE(modes.size(), 1);
        QCOMPARE(modes.at(0).at(0).toBool(), true);
        QVERIFY(!entries.at(0)->isChecked());
        QVERIFY(entries.at(1)->isChecked());
        QCOMPARE(rig.button("play")->text(), "Join Quillmere");
        // Setting the mode from code updates the button but emits nothing, so the spy still holds
        // the single signal from the menu.
        rig.home->setJoinOnPlay(false);
        QCOMPARE(modes.size(), 1);
        QCOMPARE(rig.button("play")->text(), "Play");
    }

    void feedsReloadOncePerUnlocking()
    {
        HomeRig rig;
        // The route is set before the session is attached, since unlocking the community is what
        // starts the feed requests.
        rig.site.routeJson("GET", "feed", QJsonObject{{"version", 1}, {"entries", QJsonArray()}});
        QVERIFY(rig.attachSession(FakeCommunitySite::profile("granted")));
        QVERIFY(rig.home->communityUnlocked());
        QVERIFY(QTest::qWaitFor([&] { return rig.site.requestsTo("feed").size() == 3; }, 10000));
        // Toggling busy refreshes an already unlocked page. The short wait gives any unwanted
        // request time to arrive, and the count has to stay at 3.
        rig.home->setGameBusy(true);
        rig.home->setGameBusy(false);
        QTest::qWait(100);
        QCOMPARE(rig.site.requestsTo("feed").size(), 3);
        QCOMPARE(rig.find<QWidget>("homeBody")->property("currentIndex").toInt(), 1);
    }

    void identicalPushRestylesNothing()
    {
        // Only the name is kept, because setStyle takes ownership of the new style and may delete
        // the old one. The original is created again from its name at the end.
        const QString original = QApplication::style()->name();
        auto* counting = new PolishCountingStyle(original);
        QApplication::setStyle(counting);
        {
            // The inner block destroys the page before the counting style is replaced, so the page
            // lives entirely under that one style.
            HomeRig rig;
            rig.home->show();
            rig.home->setDiscordState(true, false, FakeCommunitySite::profile("granted"), {});
            rig.pushReadyGame();
            // Polishing caused by showing the page and by the first push must finish here.
            // Otherwise it would be counted after the reset below.
            QCoreApplication::processEvents();
            counting->count = 0;
            // Sends the same game again and a busy flag of false, neither of which changes what is
            // displayed, so not a single polish may follow.
            rig.pushReadyGame();
            rig.home->setGameBusy(false);
            QCOMPARE(counting->count, 0);
            // A change restyles what shows it.
            counting->polished.clear();
            // Going from granted to pending changes step 3 but leaves step 1 complete. The number
            // and row of step 3 must therefore be polished again, and number1 must not.
            rig.home->setDiscordState(true, false, FakeCommunitySite::profile("pending"), {});
            QVERIFY(counting->polished.contains(rig.find("number3")));
            QVERIFY(counting->polished.contains(rig.find("step3")));
            QVERIFY(!counting->polished.contains(rig.find("number1")));
        }
        QApplication::setStyle(original);
    }
};

// The classes use Q_OBJECT inside a .cpp file, so the generated moc file has to be included here,
// after their definitions, under the name of this source file.
QUILL_TEST(QuillmereHomeTextsTest)
QUILL_TEST(QuillmereHomeFooterTest)
#include "QuillmereHomeTextsTest.moc"
