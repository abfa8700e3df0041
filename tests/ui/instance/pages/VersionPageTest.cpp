/*
 * Tests VersionPage on a real component list: what its actions do to the list in memory, to the
 * pack file on disk and to the instance's settings. The fixture puts the game component in the
 * list and saves it, then a test builds a page on top and triggers its actions. Saves and reloads
 * run on the pool, so a test waits for the profile's task and the durable writes to end before it
 * trusts the file or replaces it. Modal dialogs block the call that opens them, so whatever
 * answers them is set up before the action is triggered.
 */
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "MessageBoxAnswerer.h"
#include "MetaTestEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "settings/SettingsObject.h"
#include "tasks/DurableWrites.h"
#include "ui/dialogs/InstallLoaderDialog.h"
#include "ui/framework/InfoFrame.h"
#include "ui/framework/ModListView.h"
#include "ui/instance/pages/VersionPage.h"
#include "ui/instance/settings/GameSettingsFixture.h"
#include "ui/widgets/WideBar.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace {
// The ids keep the list's order, so comparing them checks the order as well as the content.
QStringList uids(const PackProfile& profile)
{
    QStringList listed;
    for (const auto& component : profile.components())
        listed.append(component->getID());
    return listed;
}

// The game component as the pack file stores it, once the list's saves on the pool landed.
QJsonObject storedComponent(const PackProfile& profile, const QString& uid)
{
    DurableWrites::waitForAll(10000);
    QFile file(profile.componentsFilePath());
    if (!file.open(QFile::ReadOnly))
        return {};
    // An unreadable file, broken JSON and an unknown uid all end in an empty object. Its fields
    // read as an empty string or false, so a check for false proves something only next to one for
    // a real value.
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).object().value("components").toArray()) {
        if (value.toObject().value("uid").toString() == uid)
            return value.toObject();
    }
    return {};
}

// A game instance on 1.20.1 whose metadata server refuses connections, so resolution ends at once.
struct VersionPageFixture
{
    VersionPageFixture()
    {
        // The body runs after all members are built, so the metadata environment is already in
        // place when the game component is set. The last argument marks the component as
        // important, and saveNow() gives the tests a pack file to start from.
        PackProfile* profile = f.instance->getPackProfile();
        profile->buildingFromScratch();
        profile->setComponentVersion("net.minecraft", "1.20.1", true);
        profile->saveNow();
    }

    GameSettingsFixture f;
    // Declared before meta, whose initializer takes this folder's path, and therefore also removed
    // after it.
    QTemporaryDir metaData;
    MetaTestEnvironment meta{metaData.path(), QUrl("http://127.0.0.1:9/")};
};
}  // namespace

class VersionPageTest : public QObject
{
    Q_OBJECT
private slots:
    void changingTheGameVersionFollowsAutomaticJava_data()
    {
        QTest::addColumn<bool>("globalSwitch");
        QTest::addColumn<bool>("automaticJava");
        QTest::addColumn<bool>("override");
        QTest::addColumn<bool>("cleared");
        // The Java override is cleared only when all three conditions hold; each of the other rows
        // turns off exactly one of them.
        QTest::newRow("all three on") << true << true << true << true;
        QTest::newRow("switch off") << false << true << true << false;
        QTest::newRow("chosen by hand") << true << false << true << false;
        QTest::newRow("no override") << true << true << false << false;
    }
    void changingTheGameVersionFollowsAutomaticJava()
    {
        QFETCH(bool, globalSwitch);
        QFETCH(bool, automaticJava);
        QFETCH(bool, override);
        QFETCH(bool, cleared);
        VersionPageFixture v;
        v.f.global.settings()->set("AutomaticJavaSwitch", globalSwitch);
        SettingsObject* own = v.f.instance->settings();
        own->set("AutomaticJava", automaticJava);
        own->set("OverrideJavaLocation", override);
        own->set("JavaPath", "/managed/java-17/bin/java");

        VersionPage page(v.f.instance.get(), v.f.services());
        page.applyVersionChange("net.minecraft", "1.20.2");
        PackProfile* profile = v.f.instance->getPackProfile();
        // Starts the save now; storedComponent() then waits until it has landed before it reads
        // the file.
        profile->saveNow();

        const QJsonObject game = storedComponent(*profile, "net.minecraft");
        QCOMPARE(game.value("version").toString(), QString("1.20.2"));
        QCOMPARE(game.value("important").toBool(), true);
        if (cleared) {
            // Looks at the text of the config file, so a value changed only in memory would not
            // pass.
            QVERIFY2(v.f.cfgText().contains("OverrideJavaLocation=false"), qPrintable(v.f.cfgText()));
            QCOMPARE(own->get("JavaPath").toString(), QString());
        } else {
            // The "no override" row expects false here too, so the setting is compared with what
            // the test put in and not with true. The path has to survive in all three rows.
            QCOMPARE(own->get("OverrideJavaLocation").toBool(), override);
            QVERIFY2(v.f.cfgText().contains("JavaPath=/managed/java-17/bin/java"), qPrintable(v.f.cfgText()));
        }
    }

    void otherComponentsChangeWithoutTheImportantFlag()
    {
        VersionPageFixture v;
        VersionPage page(v.f.instance.get(), v.f.services());
        // The fixture lists only the game, so this change also has to bring the component into the
        // list.
        page.applyVersionChange("org.lwjgl3", "3.3.1");
        PackProfile* profile = v.f.instance->getPackProfile();
        profile->saveNow();
        const QJsonObject lwjgl = storedComponent(*profile, "org.lwjgl3");
        // This check comes first because it proves that the entry was found: a missing one would
        // read as not important as well.
        QCOMPARE(lwjgl.value("version").toString(), QString("3.3.1"));
        QVERIFY(!lwjgl.value("important").toBool());
    }

    void firstComponentIsPreselectedAndItsActionsFollowIt()
    {
        VersionPageFixture v;
        VersionPage page(v.f.instance.get(), v.f.services());
        // The test selects nothing itself, so row 0 is the page's own choice.
        QCOMPARE(page.currentRow(), 0);
        QCOMPARE(page.current()->getID(), QString("net.minecraft"));
        // The game is important: it cannot be removed, and it is no custom patch to edit.
        QVERIFY(!page.action("actionRemove")->isEnabled());
        QVERIFY(!page.action("actionEdit")->isEnabled());
        QVERIFY(page.action("actionAdd_Empty")->isEnabled());
        QCOMPARE(page.id(), QString("version"));
    }

    // A move swaps the component with a neighbour: without one on that side there is nothing to move.
    void movesNeedANeighbourOnThatSide()
    {
        VersionPageFixture v;
        VersionPage page(v.f.instance.get(), v.f.services());
        PackProfile* profile = v.f.instance->getPackProfile();
        // A single row is first and last at once, so both moves are off.
        QCOMPARE(profile->rowCount(), 1);
        QVERIFY(!page.action("actionMove_up")->isEnabled());
        QVERIFY(!page.action("actionMove_down")->isEnabled());

        QVERIFY(profile->installEmpty("org.example.custom", "Custom"));
        QCOMPARE(profile->rowCount(), 2);
        // With two rows each end loses one direction: row 0 can only go down and row 1 only up.
        page.preselect(0);
        QVERIFY(!page.action("actionMove_up")->isEnabled());
        QVERIFY(page.action("actionMove_down")->isEnabled());
        page.preselect(1);
        QVERIFY(page.action("actionMove_up")->isEnabled());
        QVERIFY(!page.action("actionMove_down")->isEnabled());
    }

    // The list can change while the removal question is open: the component that was asked about goes, none
    // standing at its old row.
    void aRemovalAnsweredAfterTheListChangedRemovesTheComponentAskedAbout()
    {
        VersionPageFixture v;
        VersionPage page(v.f.instance.get(), v.f.services());
        PackProfile* profile = v.f.instance->getPackProfile();
        QVERIFY(profile->installEmpty("org.example.first", "First"));
        QVERIFY(profile->installEmpty("org.example.second", "Second"));
        QVERIFY(profile->installEmpty("org.example.third", "Third"));
        // The game is row 0 and the three custom components follow in the order they were
        // installed, so row 2 is "Second".
        page.preselect(2);
        QCOMPARE(page.current()->getID(), QString("org.example.second"));
        QString asked;
        QTimer answer;
        // trigger() does not return while the question is open, so the answer has to come from a
        // timer running in the box's own event loop. A tick that finds no message box leaves the
        // timer going and the next one tries again.
        connect(&answer, &QTimer::timeout, &page, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            answer.stop();
            asked = box->text();
            // Takes row 1 away under the open question: "Second" moves from row 2 to 1 and "Third"
            // from 3 to 2. Removing by the old row would now hit "Third".
            profile->remove(QString("org.example.first"));
            box->done(QMessageBox::Yes);
        });
        answer.start(5);
        page.action("actionRemove")->trigger();
        QVERIFY(asked.contains("\"Second\""));
        QStringList left;
        for (const auto& component : profile->components())
            left << component->getID();
        // One component went through the timer and one through the answer, so the game and "Third"
        // are left.
        QCOMPARE(left, (QStringList{"net.minecraft", "org.example.third"}));
    }

    // The list is read again on the pool: meanwhile the page shows the rows it had, and a change made then is
    // newer than the file, so the read that lands does not take it back.
    void aReloadKeepsTheRowsShownAndAnEditMadeMeanwhile()
    {
        VersionPageFixture v;
        VersionPage page(v.f.instance.get(), v.f.services());
        PackProfile* profile = v.f.instance->getPackProfile();
        QVERIFY(profile->installEmpty("org.example.extra", "Extra"));
        // The edit is saved and the running task awaited first, so that the task seen after the
        // reload is the reload's own.
        profile->saveNow();
        QVERIFY(DurableWrites::waitForAll(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!profile->getCurrentTask(), 10000);

        page.action("actionReload")->trigger();
        // A task right after the trigger shows that the read is still under way, which is the
        // moment the edit below needs.
        QVERIFY(profile->getCurrentTask());
        QCOMPARE(uids(*profile), (QStringList{"net.minecraft", "org.example.extra"}));
        // Row 1 is the extra component. The value passed is an empty variant, and the row is
        // expected to be disabled afterwards.
        QVERIFY(profile->setData(profile->index(1, 0), {}, Qt::CheckStateRole));
        QTRY_VERIFY_WITH_TIMEOUT(!profile->getCurrentTask(), 10000);

        QCOMPARE(uids(*profile), (QStringList{"net.minecraft", "org.example.extra"}));
        QVERIFY(!profile->getComponent("org.example.extra")->isEnabled());
        // Saved once more after the read landed, to show that the edit also reaches the file and
        // was not merely kept on screen.
        profile->saveNow();
        QCOMPARE(storedComponent(*profile, "org.example.extra").value("disabled").toBool(), true);
    }

    // Once nothing of the list's own is on its way, a reload reads the file and shows what it holds.
    void aReloadShowsWhatTheFileHoldsNow()
    {
        VersionPageFixture v;
        VersionPage page(v.f.instance.get(), v.f.services());
        PackProfile* profile = v.f.instance->getPackProfile();
        // Both waits come before the file is replaced: a save still on its way could land later
        // and overwrite the content written below.
        QTRY_VERIFY_WITH_TIMEOUT(!profile->getCurrentTask(), 10000);
        QVERIFY(DurableWrites::waitForAll(10000));
        writeFixtureFile(profile->componentsFilePath(),
                         R"({"formatVersion": 1, "components": [{"uid": "net.minecraft", "version": "1.20.1"},
                            {"uid": "org.example.added", "cachedName": "Added"}]})");

        page.action("actionReload")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!profile->getCurrentTask(), 10000);
        // The added entry has a uid and a cached name but no version, and is listed all the same.
        QCOMPARE(uids(*profile), (QStringList{"net.minecraft", "org.example.added"}));
    }

    // A damaged file is told by its name, once the read on the pool ended, and the rows shown stay.
    void aBrokenComponentsFileIsToldAndTheRowsStay()
    {
        VersionPageFixture v;
        VersionPage page(v.f.instance.get(), v.f.services());
        PackProfile* profile = v.f.instance->getPackProfile();
        QTRY_VERIFY_WITH_TIMEOUT(!profile->getCurrentTask(), 10000);
        QVERIFY(DurableWrites::waitForAll(10000));
        writeFixtureFile(profile->componentsFilePath(), "{ not json");

        // Has to exist before the reload, because the message appears later, while the check below
        // runs the event loop.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        page.action("actionReload")->trigger();
        // The whole list of texts is compared, so a second message for the same file would fail
        // too.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(),
                                  QStringList{"Couldn't parse ovx-pack.json as json: the file is damaged"}, 10000);
        QCOMPARE(uids(*profile), QStringList{"net.minecraft"});
    }

    void installLoaderOpensTheLoaderDialogForTheInstance()
    {
        VersionPageFixture v;
        VersionPage page(v.f.instance.get(), v.f.services());
        // Kept to show at the end that cancelling the dialog installs nothing.
        const int components = v.f.instance->getPackProfile()->rowCount();
        // Starts as true, so the check below fails if the callback never got to look at the
        // button.
        bool okEnabled = true;
        QString shown;
        // The dialog is modal: look at it and cancel it once it runs.
        QTimer::singleShot(0, &page, [&] {
            auto* dialog = qobject_cast<InstallLoaderDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Copied out while the dialog is open, so the checks after trigger() need no pointer
            // to it.
            shown = dialog->metaObject()->className();
            okEnabled = dialog->buttonBox()->button(QDialogButtonBox::Ok)->isEnabled();
            dialog->reject();
        });
        page.action("actionInstall_Loader")->trigger();
        QCOMPARE(shown, QString("InstallLoaderDialog"));
        QVERIFY(!okEnabled);
        QCOMPARE(v.f.instance->getPackProfile()->rowCount(), components);
    }

    void toolBarVisibilityIsKeptBetweenOpenings()
    {
        VersionPageFixture v;
        QByteArray shown;
        {
            VersionPage page(v.f.instance.get(), v.f.services());
            page.opened();
            shown = page.toolBar()->getVisibilityState();
            // A copy that detaches when it is written to, so shown keeps the state from before the
            // change for the comparisons below.
            QByteArray hidden = shown;
            hidden[4] = '0';
            page.toolBar()->setVisibilityState(std::move(hidden));
            // Closing is the step that has to store the state, since the next page is a new object
            // that knows nothing of this tool bar.
            page.closed();
        }
        VersionPage page(v.f.instance.get(), v.f.services());
        // A page that is built but not yet opened still has the default state; opened() is what
        // restores the stored one.
        QCOMPARE(page.toolBar()->getVisibilityState(), shown);
        page.opened();
        const QByteArray restored = page.toolBar()->getVisibilityState();
        QCOMPARE(restored.at(4), '0');
        // Exactly one '0' means that the restore hid the chosen entry and no other.
        QCOMPARE(restored.count('0'), 1);

        // A state made for another set of actions is ignored.
        v.f.global.settings()->set("WideBarVisibility_version", QString::fromUtf8(QByteArray("0,abc").toBase64()));
        // The stored value is the state in Base64. "0,abc" decodes properly but does not fit this
        // page's actions, so the bar has to come up as it was at first.
        VersionPage other(v.f.instance.get(), v.f.services());
        other.opened();
        QCOMPARE(other.toolBar()->getVisibilityState(), shown);
    }

    // A component with problems is named, escaped, in the info panel with its problems below; no current row empties
    // it.
    void componentProblemsShowInTheInfoPanel()
    {
        VersionPageFixture v;
        PackProfile* profile = v.f.instance->getPackProfile();
        profile->buildingFromScratch();
        // The version file is built in memory with its problem attached, so no patch file on disk
        // is needed.
        auto broken = std::make_shared<VersionFile>();
        broken->uid = "org.example.broken";
        broken->name = "<b>Broken</b>";
        broken->version = "1";
        broken->addProblem(ProblemSeverity::Error, "missing library");
        profile->appendComponent(makeShared<Component>(profile, broken->uid, broken));

        VersionPage page(v.f.instance.get(), v.f.services());
        auto* view = page.findChild<ModListView*>("packageView");
        auto* frame = page.findChild<InfoFrame*>("frame");
        QVERIFY(view && frame);
        // Searches by the displayed text, so the test does not depend on the row at which the view
        // lists the component. Without a match it returns an invalid index, which leaves no
        // current row and fails the check for a visible panel.
        const auto rowNamed = [view](const QString& name) {
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QModelIndex index = view->model()->index(row, 0);
                if (index.data().toString() == name)
                    return index;
            }
            return QModelIndex();
        };
        view->setCurrentIndex(rowNamed("<b>Broken</b>"));
        QVERIFY(!frame->isHidden());
        // The name holds markup on purpose. Escaped, "<b>" becomes "&lt;b&gt;", so a rich text
        // label shows the tag as text and does not turn the name bold.
        QCOMPARE(frame->nameLabel()->text(), QString("&lt;b&gt;Broken&lt;/b&gt; has issues!"));
        QVERIFY(frame->descriptionLabel()->text().startsWith("Error: "));
        view->setCurrentIndex(QModelIndex());
        QVERIFY(frame->isHidden());
    }
};

// The moc file has to be included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QUILL_TEST(VersionPageTest)
#include "VersionPageTest.moc"
