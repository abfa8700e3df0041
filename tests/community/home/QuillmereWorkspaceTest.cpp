/*
 * Tests the workspace that shows one page at a time beside a column of navigation buttons.
 * RecordingPage stands in for the real pages: it counts how often it is applied, opened and
 * closed, and its flags let a test make it refuse to apply or stop displaying. Tests fill a
 * workspace through setPages and appendPages, act on it by its methods or buttons, and then
 * compare those counters, the buttons found by object name and the emitted signals. The workspaces
 * are not shown on screen, so the checks ask isHidden, not isVisible.
 */
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "TestRegistry.h"
#include "community/home/QuillmereWorkspace.h"
#include "ui/framework/BasePage.h"

namespace {
// A page that records what the workspace does to it.
class RecordingPage final : public QWidget, public BasePage
{
public:
    // An empty name falls back to the id, so tests that don't care about names can pass the id
    // alone.
    explicit RecordingPage(const QString& id, const QString& name = {}) : m_id(id), m_name(name.isEmpty() ? id : name)
    {}
    QString id() const override { return m_id; }
    QString displayName() const override { return m_name; }
    QIcon icon() const override { return {}; }
    bool apply() override
    {
        // Counts the attempt even when the page refuses, so `applied` tells how often it was
        // asked, not how often it agreed.
        ++applied;
        return accepts;
    }
    // Changing `displays` has no effect by itself; the workspace has to ask again, as
    // refreshContainer makes it do.
    bool shouldDisplay() const override { return displays; }
    void openedImpl() override { ++openings; }
    void closedImpl() override { ++closings; }

    bool accepts = true;
    bool displays = true;
    int applied = 0;
    int openings = 0;
    int closings = 0;

private:
    QString m_id;
    QString m_name;
};

// The pages are created without a parent. Whoever calls this must hand them to a workspace or
// delete them, as the duplicate set is deleted below.
QList<BasePage*> pagesOf(const QStringList& ids)
{
    QList<BasePage*> pages;
    for (const QString& id : ids)
        pages << new RecordingPage(id);
    return pages;
}

RecordingPage* page(QuillmereWorkspace& workspace, const QString& id)
{
    // The cast is unchecked, which holds only because the workspaces in these tests contain
    // nothing but RecordingPages.
    return static_cast<RecordingPage*>(workspace.getPage(id));
}

QPushButton* navButton(QuillmereWorkspace& workspace, const QString& id)
{
    // Relies on the workspace naming each button "nav-" plus the page id; an id without a button
    // gives null.
    return workspace.findChild<QPushButton*>("nav-" + id);
}

const QStringList communityPages{"home", "news", "map", "wiki"};
const QStringList gamePages{"console", "version", "mods", "logs", "screenshots"};
}  // namespace

class QuillmereWorkspaceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appendingPagesTwiceLeavesOneSet()
    {
        QuillmereWorkspace workspace(nullptr, false);
        workspace.setPages(pagesOf(communityPages), false);
        const QList<BasePage*> first = pagesOf(gamePages);
        workspace.appendPages(first);
        const QList<BasePage*> second = pagesOf(gamePages);
        workspace.appendPages(second);
        // The workspace already has pages with these ids and must not keep the second set, so the
        // test still owns it. Had the workspace kept one of them, it would be left with a dangling
        // pointer here.
        qDeleteAll(second);
        QCOMPARE(workspace.findChildren<QPushButton*>("nav-console").size(), 1);
        QCOMPARE(workspace.getPage("console"), first.first());
        // The game pages sit in their own group, after the community group.
        QCOMPARE(navButton(workspace, "mods")->property("navGroup").toString(), QString("game"));
        QCOMPARE(navButton(workspace, "map")->property("navGroup").toString(), QString("community"));
        // The first page that displays is selected on its own.
        QCOMPARE(workspace.selectedPage(), workspace.getPage("home"));
    }

    void busyStatesLockPages_data()
    {
        QTest::addColumn<bool>("packBusy");
        QTest::addColumn<bool>("gameRunning");
        QTest::addColumn<QStringList>("enabled");
        const QStringList all = communityPages + gamePages;
        QTest::newRow("idle") << false << false << all;
        QTest::newRow("pack synchronising") << true << false << QStringList{"home", "news"};
        // A running game locks fewer pages than a synchronising pack: console, logs and
        // screenshots stay open so the player can follow the game.
        QTest::newRow("game running") << false << true << QStringList{"home", "news", "console", "logs", "screenshots"};
        // With both states a page is open only if each of them allows it, which comes to the same
        // two pages as synchronising alone.
        QTest::newRow("both") << true << true << QStringList{"home", "news"};
    }
    void busyStatesLockPages()
    {
        QFETCH(bool, packBusy);
        QFETCH(bool, gameRunning);
        QFETCH(QStringList, enabled);
        QuillmereWorkspace workspace(nullptr, false);
        workspace.setPages(pagesOf(communityPages), false);
        workspace.appendPages(pagesOf(gamePages));
        // Starts from fully busy, so the rows that follow also prove that locks are lifted.
        // Without this the idle row would pass even if nothing could be unlocked again.
        workspace.setGameBusy(true, true);
        workspace.setGameBusy(packBusy, gameRunning);
        for (const QString& id : communityPages + gamePages) {
            QCOMPARE(navButton(workspace, id)->isEnabled(), enabled.contains(id));
            // The button and the page are locked separately: a page that was already selected
            // would otherwise stay usable behind a disabled button.
            QCOMPARE(page(workspace, id)->isEnabled(), enabled.contains(id));
        }
        QCOMPARE(workspace.findChild<QPushButton*>("workspaceSave")->isEnabled(), !packBusy && !gameRunning);
    }

    void aPageThatRefusesToApplyKeepsThePlayer()
    {
        QuillmereWorkspace workspace(nullptr, false);
        // Fixes the language, since the feedback is compared with its English text further down.
        workspace.setFrench(false);
        workspace.setPages(pagesOf(communityPages), false);
        workspace.appendPages(pagesOf(gamePages));
        QVERIFY(workspace.selectPage("mods"));
        page(workspace, "mods")->accepts = false;

        // Leaving a page applies it first, and here "mods" refuses, so the switch must not happen.
        navButton(workspace, "news")->click();
        QCOMPARE(workspace.selectedPage(), workspace.getPage("mods"));
        QVERIFY(navButton(workspace, "mods")->isChecked());
        // A checkable button checks itself when clicked, so the workspace has to put the marks
        // back after the refusal.
        QVERIFY(!navButton(workspace, "news")->isChecked());
        QCOMPARE(page(workspace, "news")->openings, 0);

        // Saving shows the page that refused, with the reason.
        QVERIFY(workspace.selectPage("mods"));
        QVERIFY(!workspace.saveAll());
        auto* feedback = workspace.findChild<QLabel*>("workspaceFeedback");
        QCOMPARE(feedback->text(), QString("Check the settings on this page."));
        // isVisible would be false for any child of a window that is not shown, so the test asks
        // whether the label was hidden explicitly.
        QVERIFY(!feedback->isHidden());
        QVERIFY(!workspace.requestClose());

        page(workspace, "mods")->accepts = true;
        // The spies are created only now, so the refused close above is not in their counts.
        QSignalSpy home(&workspace, &QuillmereWorkspace::homeRequested);
        QSignalSpy applied(&workspace, &QuillmereWorkspace::settingsApplied);
        QVERIFY(workspace.requestClose());
        QCOMPARE(home.size(), 1);
        // This workspace was filled with false as the second argument of setPages, and closing it
        // only asks for home. The settings workspace further down, filled with true, also reports
        // that settings were applied.
        QCOMPARE(applied.size(), 0);
        QVERIFY(feedback->isHidden());
    }

    void onlyOpenedPagesAreSaved()
    {
        QuillmereWorkspace workspace(nullptr, false);
        workspace.setPages(pagesOf(communityPages), false);
        workspace.appendPages(pagesOf(gamePages));
        // "home" was selected on its own when the pages were set, so this step leaves it and
        // applies it once. That is the first of its two counts below.
        QVERIFY(workspace.selectPage("mods"));
        // Selecting the selected page again neither applies nor reopens it.
        QVERIFY(workspace.selectPage("mods"));
        QCOMPARE(page(workspace, "mods")->applied, 0);
        QCOMPARE(page(workspace, "mods")->openings, 1);
        QVERIFY(workspace.saveAll());
        QCOMPARE(page(workspace, "mods")->applied, 1);
        // Home was applied when the player left it, and again now.
        QCOMPARE(page(workspace, "home")->applied, 2);
        // Was not opened, so saving passes it by; a page the player has not seen has nothing to
        // save.
        QCOMPARE(page(workspace, "version")->applied, 0);
        QVERIFY(!workspace.selectPage("unknown"));
    }

    void namesFollowTheLanguage_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("en home") << false << "home"
                                 << "Play";
        QTest::newRow("en news") << false << "news"
                                 << "News";
        QTest::newRow("en console") << false << "console"
                                    << "Game logs";
        QTest::newRow("fr home") << true << "home"
                                 << "Jouer";
        QTest::newRow("fr screenshots") << true << "screenshots"
                                        << "Captures d'écran";
        QTest::newRow("en logs") << false << "logs"
                                 << "Other logs";
        // This id differs from "logs" in more than case, yet has the same kind of name, so the
        // name table needs an entry for both.
        QTest::newRow("fr Other-Logs") << true << "Other-Logs"
                                       << "Autres journaux";
        // An id missing from the table keeps the page's own display name in either language.
        QTest::newRow("not in the table") << true << "map"
                                          << "map (own name)";
    }
    void namesFollowTheLanguage()
    {
        QFETCH(bool, french);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QuillmereWorkspace workspace(nullptr, false);
        // "home" comes first and is selected on its own, so in the rows with another id the
        // selectPage call below is a real change of page.
        workspace.setPages({new RecordingPage("home"), new RecordingPage(id, id + " (own name)")}, false);
        // Sets the opposite language first, so that the wanted one is a change in each row. Names
        // worked out only once, when the pages were added, would fail here.
        workspace.setFrench(!french);
        workspace.setFrench(french);
        // The name has to agree in three places: on the button, when asked for by page, and in the
        // title once the page is selected.
        QCOMPARE(navButton(workspace, id)->text(), name);
        QCOMPARE(workspace.name(workspace.getPage(id)), name);
        QVERIFY(workspace.selectPage(id));
        QCOMPARE(workspace.currentTitle(), name);
    }

    void theTitleIsPublishedOnChange()
    {
        QuillmereWorkspace workspace(nullptr, false);
        workspace.setFrench(false);
        QSignalSpy changed(&workspace, &QuillmereWorkspace::titleChanged);
        workspace.setPages(pagesOf({"home", "console"}), false);
        QCOMPARE(workspace.currentTitle(), QString("Play"));
        // How many signals the set-up sends does not matter, so the count so far serves as the
        // baseline. Setting the same language again must add none.
        const qsizetype afterSetUp = changed.size();
        workspace.setFrench(false);
        QCOMPARE(changed.size(), afterSetUp);
        QVERIFY(workspace.selectPage("console"));
        // The extra text is appended to the page's name, so "Game logs" and " · running" give the
        // title expected below.
        page(workspace, "console")->updateHeaderExtra("console", " · running");
        QCOMPARE(workspace.currentTitle(), QString("Game logs · running"));
        // A page not shown does not change the title.
        page(workspace, "home")->updateHeaderExtra("home", " · x");
        QCOMPARE(workspace.currentTitle(), QString("Game logs · running"));
    }

    void theHeaderShowsOnlyWhereItHasWork()
    {
        // The save button depends on the selected page here: hidden for "home" and "map", which
        // belong to the community group, and shown for the game page "mods".
        QuillmereWorkspace main(nullptr, false);
        main.setPages(pagesOf(communityPages), false);
        main.appendPages(pagesOf(gamePages));
        auto* save = main.findChild<QPushButton*>("workspaceSave");
        auto* home = main.findChild<QPushButton*>("workspaceHome");
        QVERIFY(main.selectPage("home"));
        QVERIFY(save->isHidden());
        QVERIFY(main.selectPage("map"));
        QVERIFY(save->isHidden());
        QVERIFY(main.selectPage("mods"));
        QVERIFY(!save->isHidden());
        QVERIFY(home->isHidden());

        QuillmereWorkspace settings(nullptr, false);
        // With true as the second argument, the home and save buttons are there from the start,
        // without a page being selected by hand.
        settings.setPages(pagesOf({"launcher-settings", "accounts"}), true);
        QVERIFY(!settings.findChild<QPushButton*>("workspaceHome")->isHidden());
        QVERIFY(!settings.findChild<QPushButton*>("workspaceSave")->isHidden());
        QSignalSpy applied(&settings, &QuillmereWorkspace::settingsApplied);
        QSignalSpy left(&settings, &QuillmereWorkspace::homeRequested);
        // One click has to do both: save the settings and leave.
        settings.findChild<QPushButton*>("workspaceHome")->click();
        QCOMPARE(applied.size(), 1);
        QCOMPARE(left.size(), 1);
    }

    void pagesThatStopDisplayingLoseTheirSelection()
    {
        QuillmereWorkspace workspace(nullptr, false);
        workspace.setPages(pagesOf({"home", "console", "mods"}), false);
        QVERIFY(workspace.selectPage("console"));
        page(workspace, "console")->displays = false;
        // Hides "home" as well, so that the selection cannot fall back to the first page and has
        // to reach "mods", the only one left.
        page(workspace, "home")->displays = false;
        // The pages changed their answer silently; this call makes the workspace ask them again,
        // hide the buttons and move the selection.
        workspace.refreshContainer();
        QVERIFY(navButton(workspace, "console")->isHidden());
        QCOMPARE(workspace.selectedPage(), workspace.getPage("mods"));
        // The page that lost its selection is closed exactly once, as if the player had left it.
        QCOMPARE(page(workspace, "console")->closings, 1);

        QuillmereWorkspace empty(nullptr, false);
        auto* hidden = new RecordingPage("mods");
        // Has to be set before setPages, which picks the first page that displays. With none there
        // is no selection, and the group left without a shown entry is hidden too.
        hidden->displays = false;
        empty.setPages({hidden}, false);
        QCOMPARE(empty.selectedPage(), nullptr);
        QVERIFY(empty.findChild<QWidget*>("gameGroup")->isHidden());
    }

    void playReadyMarksOnlyThePlayEntry()
    {
        QuillmereWorkspace workspace(nullptr, false);
        workspace.setPages(pagesOf(communityPages), false);
        QPushButton* play = navButton(workspace, "home");
        // The property does not exist until the state is first set. After that it stays and turns
        // false, which is why the later check compares with false and not with an invalid value.
        QVERIFY(!play->property("playReady").isValid());
        workspace.setPlayReady(true);
        QCOMPARE(play->property("playReady"), QVariant(true));
        workspace.setPlayReady(false);
        QCOMPARE(play->property("playReady"), QVariant(false));

        QuillmereWorkspace settings(nullptr, false);
        settings.setPages(pagesOf({"accounts"}), true);
        settings.setPlayReady(true);
        // A workspace without a "home" page has no play entry, so the call must leave its other
        // buttons unmarked.
        QVERIFY(!navButton(settings, "accounts")->property("playReady").isValid());
    }

    void theConnectionButtonLeadsTheColumn()
    {
        QuillmereWorkspace workspace(nullptr, false);
        auto* connection = new QPushButton("Connect");
        // Set before the pages on purpose: the button has to stay ahead of the groups that
        // setPages fills afterwards.
        workspace.setConnectionButton(connection);
        workspace.setPages(pagesOf(communityPages), false);
        QCOMPARE(connection->property("navGroup").toString(), QString("connection"));
        QVERIFY(workspace.isAncestorOf(connection));
        const QWidget* group = workspace.findChild<QWidget*>("communityGroup");
        // The button and the community group share one parent layout, so the smaller index is the
        // one placed first in the column.
        QVERIFY(connection->parentWidget()->layout()->indexOf(connection) <
                connection->parentWidget()->layout()->indexOf(const_cast<QWidget*>(group)));
    }
};

QUILL_TEST(QuillmereWorkspaceTest)
#include "QuillmereWorkspaceTest.moc"
