/*
 * Drives the main window through its actions, views and dialogs and checks the results in the
 * window, in the host's records and settings, and on disk. A test prepares its host first, builds
 * a window on it, selects an instance by id and triggers an action. Modal dialogs block that
 * trigger, so their answers are queued in a ModalAnswerer beforehand. Work done on the pool or by
 * a folder scan ends later and is awaited with the QTRY macros. The home folder, environment and
 * icon theme set up in initTestCase are shared by the whole run.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "FakePlatform.h"
#include "GameServicesFixture.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "ScopedEnvironment.h"
#include "SettingsPagesFixture.h"
#include "TestFiles.h"
#include "TestGameInstance.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "VersionChooserRows.h"
#include "accounts/AccountList.h"
#include "app/gui/LifetimeTracker.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/ShortcutData.h"
#include "modplatform/PlatformRegistry.h"
#include "settings/SettingsObject.h"
#include "tasks/DurableWrites.h"
#include "ui/creationpages/CustomPage.h"
#include "ui/dialogs/CopyInstanceDialog.h"
#include "ui/dialogs/CreateShortcutDialog.h"
#include "ui/dialogs/IconPickerDialog.h"
#include "ui/framework/ListViewDelegate.h"
#include "ui/instanceview/InstanceView.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowHost.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/widgets/LabeledToolButton.h"
#include "ui/widgets/VersionSelectWidget.h"

namespace {
// Gives null for an unknown name, and most callers use the result without a check, so a renamed
// action shows up as a crash here.
QAction* mainWindowAction(MainWindow& window, const QString& name)
{
    return window.findChild<QAction*>(name);
}

// The actions that need nothing but a selection. Launch, kill and export are left out because they
// also depend on what the instance can do or is doing.
QStringList selectionActionNames()
{
    return {"actionEditInstance",   "actionChangeInstGroup", "actionViewSelectedInstFolder",
            "actionDeleteInstance", "actionCopyInstance",    "actionCreateInstanceShortcut"};
}

// The non-blocking message box the window shows with that title, once it is there.
QMessageBox* shownBox(MainWindow& window, const QString& title)
{
    // Visibility is checked because a closed box can still be a child of the window until it is
    // deleted.
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->windowTitle() == title && box->isVisible())
            return box;
    return nullptr;
}

// Selects the row of the version in the chooser once its list has loaded; false until then.
bool chooseLoaded(VersionSelectWidget* chooser, const QString& version)
{
    // The order matters: the list may be null at first, then present but still loading, and a row
    // can be chosen only after that. The chooser itself must not be null.
    return chooser->list() && chooser->list()->isLoaded() && VersionChooserRows::choose(chooser, version);
}

int viewRows(MainWindow& window)
{
    // Counts what the view's model offers, not what is on disk, so callers wait on it after a
    // change to a folder.
    return window.instanceView()->model()->rowCount();
}
}  // namespace

// Unless a test asks for something else, its host has two instances with the ids alpha and beta,
// shown as Alpha and Beta. By default they can be neither run, edited nor exported.
class MainWindowTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    // Members are destroyed in reverse order, so this goes before the folder its variables point
    // into.
    ScopedEnvironment m_environment;
    QStringList m_oldThemePaths;
    QString m_oldTheme;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Trashed instances and desktop entries go into the test's own folder.
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        // Set apart from HOME because XDG_DATA_HOME, where it is set, decides the place of the
        // trash and of the desktop entries. Without this line a value from the user's session
        // would win.
        m_environment.set("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/data"));
        QVERIFY(QDir().mkpath(m_home.path() + "/data"));
        // The built-in instance icons come from the launcher's icon theme.
        m_oldThemePaths = QIcon::themeSearchPaths();
        m_oldTheme = QIcon::themeName();
        // Replaces the whole search path, so icons of the desktop's own themes cannot stand in for
        // missing ones.
        QIcon::setThemeSearchPaths({":/icons"});
        QIcon::setThemeName("orvidex");
    }

    // The icon theme belongs to the process, so tests that run after these would otherwise inherit
    // it.
    void cleanupTestCase()
    {
        QIcon::setThemeSearchPaths(m_oldThemePaths);
        QIcon::setThemeName(m_oldTheme);
    }

    void actionsFollowTheSelection()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        QCOMPARE(viewRows(window), 2);
        auto* toolBar = window.findChild<QToolBar*>("instanceToolBar");
        // value(0) gives null for an empty list instead of reading past its end, and the check
        // below then reports it.
        auto* status = window.statusBar()->findChildren<QLabel*>().value(0);
        QVERIFY(toolBar && status);

        QVERIFY(!window.selectedInstance());
        QVERIFY(!toolBar->isEnabled());
        for (const QString& name : selectionActionNames())
            QVERIFY2(!mainWindowAction(window, name)->isEnabled(), qPrintable(name));
        QCOMPARE(status->text(), QString("No instance selected"));
        // The File menu lists launching and killing too, and there is nothing to launch or kill.
        QVERIFY(!mainWindowAction(window, "actionLaunchInstance")->isEnabled());
        QVERIFY(!mainWindowAction(window, "actionKillInstance")->isEnabled());

        window.setSelectedInstanceById("alpha");
        QVERIFY(window.selectedInstance());
        QCOMPARE(window.selectedInstance()->id(), QString("alpha"));
        QVERIFY(toolBar->isEnabled());
        for (const QString& name : selectionActionNames())
            QVERIFY2(mainWindowAction(window, name)->isEnabled(), qPrintable(name));
        // A game instance that this build cannot run: no launch, no export, nothing to kill.
        QVERIFY(!mainWindowAction(window, "actionLaunchInstance")->isEnabled());
        QVERIFY(!mainWindowAction(window, "actionExportInstance")->isEnabled());
        QVERIFY(!mainWindowAction(window, "actionKillInstance")->isEnabled());
        QCOMPARE(window.findChild<LabeledToolButton*>("renameButton")->text(), QString("Alpha"));
        QVERIFY(!mainWindowAction(window, "actionChangeInstIcon")->icon().isNull());
        QCOMPARE(status->text(), window.selectedInstance()->getStatusbarDescription());
        // The selection is stored as soon as it is made, not just when the window closes.
        QCOMPARE(host.settings()->get("SelectedInstance").toString(), QString("alpha"));

        // An invalid index together with Clear drops both the current row and the selection.
        window.instanceView()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        QVERIFY(!window.selectedInstance());
        QVERIFY(!toolBar->isEnabled());
        QVERIFY(!mainWindowAction(window, "actionDeleteInstance")->isEnabled());
        QVERIFY(!mainWindowAction(window, "actionLaunchInstance")->isEnabled());
        QCOMPARE(window.findChild<LabeledToolButton*>("renameButton")->text(), QString("Rename Instance"));
        // Losing the selection is stored too, as an empty id, so the next window does not bring
        // alpha back.
        QCOMPARE(host.settings()->get("SelectedInstance").toString(), QString());
    }

    void rememberedSelectionComesBack()
    {
        TestMainWindowHost host;
        // Has to be set before the window is built, since that is when the remembered id is looked
        // up.
        host.settings()->set("SelectedInstance", "beta");
        MainWindow first(&host);
        QCOMPARE(first.selectedInstance()->id(), QString("beta"));

        // An id that no instance has leaves the window without a selection; it does not fall back
        // to the first row.
        host.settings()->set("SelectedInstance", "gone");
        MainWindow second(&host);
        QVERIFY(!second.selectedInstance());
    }

    // At start-up the window paints before the rows are in; they bring the remembered selection back as they
    // come, and the selection made then is the one the next start finds. The total play time follows them,
    // with or without a selection.
    void rowsThatComeAfterTheWindowBringTheSelectionBack_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::newRow("a remembered instance") << "beta";
        QTest::newRow("none remembered") << "";
    }
    void rowsThatComeAfterTheWindowBringTheSelectionBack()
    {
        QFETCH(QString, remembered);
        // NotYet holds the rows back until rescan() is called below, so the window is built and
        // shown over an empty list. The play time given to alpha is what the total must pick up
        // later.
        TestMainWindowHost host({{"alpha", {{"totalTimePlayed", 7200}}}}, {}, {}, TestMainWindowHost::Rows::NotYet);
        host.settings()->set("SelectedInstance", remembered);
        host.settings()->set("ShowGlobalGameTime", true);
        MainWindow window(&host);
        window.show();
        QVERIFY(!window.selectedInstance());
        QCOMPARE(viewRows(window), 0);
        // The status bar holds several labels, so the right one is found by the start of its text.
        // An empty string means there is none.
        const auto playTime = [&window] {
            for (const QLabel* label : window.statusBar()->findChildren<QLabel*>())
                if (label->text().startsWith("Total playtime"))
                    return label->text();
            return QString();
        };
        // Taken while there are no rows, as the text to compare with once alpha's time has been
        // counted.
        const QString nothingPlayed = playTime();

        host.instances()->rescan();
        QTRY_COMPARE_WITH_TIMEOUT(viewRows(window), 2, 5000);
        QVERIFY(playTime() != nothingPlayed);
        // With nothing remembered, the arrival of rows must not select one by itself.
        if (remembered.isEmpty()) {
            QVERIFY(!window.selectedInstance());
            return;
        }
        QVERIFY(window.selectedInstance());
        QCOMPARE(window.selectedInstance()->id(), remembered);
        // The empty start must not have overwritten the remembered id on its way.
        QCOMPARE(host.settings()->get("SelectedInstance").toString(), remembered);
        QVERIFY(mainWindowAction(window, "actionDeleteInstance")->isEnabled());
    }

    // The list is sorted when the view is first shown or reached, whichever the source order was.
    void instanceViewIsInOrderWhenFirstReached_data()
    {
        QTest::addColumn<QString>("sortMode");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("expected");
        // Two sort modes times two ways of reaching the view give four rows of data. The two modes
        // expect opposite orders, so a list left in its source order fails one of them.
        for (const bool shown : {false, true}) {
            const char* how = shown ? "shown" : "reached while hidden";
            QTest::addRow("by name, %s", how) << "Name" << shown << QStringList{"Alpha", "Beta"};
            QTest::addRow("by last launch, %s", how) << "LastLaunch" << shown << QStringList{"Beta", "Alpha"};
        }
    }
    void instanceViewIsInOrderWhenFirstReached()
    {
        QFETCH(QString, sortMode);
        QFETCH(bool, shown);
        QFETCH(QStringList, expected);
        // Beta has the later launch time, 2000 against 1000, so sorting by last launch puts it
        // first while sorting by name puts it second.
        TestMainWindowHost host({{"alpha", {{"lastLaunchTime", 1000}}}, {"beta", {{"lastLaunchTime", 2000}}}});
        host.settings()->set("InstSortMode", sortMode);
        MainWindow window(&host);
        const QAbstractItemModel* model = nullptr;
        if (shown) {
            window.show();
            // Found by name: the window's accessor would order the view by itself.
            model = window.findChild<InstanceView*>("instanceView")->model();
        } else {
            // The hidden window is never shown here, so asking for the view is what has to sort
            // it.
            model = window.instanceView()->model();
        }
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data(Qt::DisplayRole).toString();
        QCOMPARE(names, expected);
    }

    void instancesThatCanBeEditedAndExported()
    {
        // Makes instances of a type that can be edited, launched and exported. The settings object
        // handed over for the instance is not used and is freed when the call ends.
        TestMainWindowHost host({}, [](SettingsObject* global, std::unique_ptr<SettingsObject>, const QString& root) {
            return std::make_unique<TestGameInstance>(global, root);
        });
        MainWindow window(&host);
        window.setSelectedInstanceById("beta");
        QVERIFY(mainWindowAction(window, "actionExportInstance")->isEnabled());
        QVERIFY(mainWindowAction(window, "actionLaunchInstance")->isEnabled());

        mainWindowAction(window, "actionEditInstance")->trigger();
        QCOMPARE(host.shownInstanceWindows, QStringList{"beta/version"});

        // Launching is refused by the launcher, which cannot start games yet; the user is told.
        mainWindowAction(window, "actionLaunchInstance")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(shownBox(window, "Launch failed"), 2000);
        QVERIFY(shownBox(window, "Launch failed")->text().contains("cannot start games yet"));
        // A refused launch must not leave the instance counted as running.
        QCOMPARE(host.tracker().runningInstances(), 0);
    }

    // The export menu offers the launcher's own archive, then the pack format of each offered platform that has
    // one; an entry opens its platform's export.
    void theExportMenuOffersEachPlatformsPackFormat()
    {
        // Declared before the services that are given its path, so the folder is removed after
        // they are gone.
        QTemporaryDir data;
        GameServicesFixture services(data.path());
        QVERIFY(services.isValid());
        TestMainWindowHost host({}, services.gameType());
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        auto fake = std::make_shared<FakePlatform>("http://127.0.0.1:1/fake");
        ModPlatform::PackExportFormat format;
        format.title = "Export Fake Pack";
        format.menuEntry = "Fake (fpack)";
        format.fileType = "Fake pack";
        format.suffix = ".fpack";
        format.suffixes = {".fpack"};
        fake->setPackExportFormat(format);
        QVERIFY(platforms.add(fake));
        // This platform gets no pack format, so it adds no entry: the menu has four entries
        // although two platforms were added.
        QVERIFY(platforms.add(std::make_shared<FakePlatform>("http://127.0.0.1:1/other",
                                                             ModPlatform::ResourceProvider(8), "otherplatform")));
        // The host keeps a plain pointer. The registry is declared before the window, so it
        // outlives the window that uses it.
        host.platformRegistry = &platforms;
        MainWindow window(&host);
        QMenu* menu = mainWindowAction(window, "actionExportInstance")->menu();
        QVERIFY(menu);
        QStringList entries;
        for (const QAction* action : menu->actions())
            entries.append(action->text());
        QCOMPARE(entries,
                 QStringList({"Tavro Launcher (zip)", "Modrinth (mrpack)", "CurseForge (zip)", "Fake (fpack)"}));

        window.setSelectedInstanceById("alpha");
        QString opened;
        ModalAnswerer answerer;
        // A step that returns false stays in the queue and is tried again, so an unrelated modal
        // widget does not use it up.
        answerer.then([&opened](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog)
                return false;
            opened = dialog->windowTitle();
            // Cancelling is enough, as the title already tells whose export was opened, and no
            // archive is written.
            dialog->reject();
            return true;
        });
        // The instance's components are read on the pool first.
        menu->actions().last()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(opened, QString("Export Fake Pack"), 10000);
    }

    void editOfAnInstanceThatCannotBeEdited()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");
        mainWindowAction(window, "actionEditInstance")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(shownBox(window, "Instance not editable"), 2000);
        // The refusal comes before the host is asked for an instance window, so it has nothing on
        // record.
        QVERIFY(host.shownInstanceWindows.isEmpty());
    }

    void activatingAPendingInstanceIsRefused()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");
        // Sends the signal the view gives for an activated row, which reaches the launch without
        // going through the launch action. That action is disabled for this instance, so the
        // refusal has to come from further inside.
        emit window.instanceView()->activated(window.instanceView()->currentIndex());

        QTRY_VERIFY_WITH_TIMEOUT(shownBox(window, "Launch failed"), 2000);
        QMessageBox* box = shownBox(window, "Launch failed");
        // The message is the instance's name followed by a reason, and the reason ends with the
        // same description the status bar shows.
        QVERIFY(box->text().startsWith("The instance \"Alpha\" could not be launched: "));
        QVERIFY(box->text().endsWith(window.selectedInstance()->getStatusbarDescription()));
        QCOMPARE(host.tracker().runningInstances(), 0);
        // The failed attempt must leave no controller behind for the instance.
        QVERIFY(!host.tracker().controllerOf("alpha"));
        QVERIFY(!window.selectedInstance()->isRunning());
    }

    void deleteAsksAndUndoRestores_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("confirmed") << QMessageBox::Yes;
        QTest::newRow("declined") << QMessageBox::No;
    }
    void deleteAsksAndUndoRestores()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        TestMainWindowHost host;
        // Given before the deletion so the test can tell whether undo brings back the group as
        // well as the folder.
        host.instances()->setInstanceGroup("alpha", "Solo");
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");
        QAction* undo = mainWindowAction(window, "actionUndoTrashInstance");
        QVERIFY(!undo->isEnabled());

        ModalAnswerer answerer;
        QString question;
        answerer.thenAnswer(answer, &question);
        mainWindowAction(window, "actionDeleteInstance")->trigger();
        // The confirmation is modal, so it has been answered by the time trigger() returns and no
        // waiting is needed.
        QCOMPARE(answerer.remaining(), 0);
        QCOMPARE(question, QString("You are about to delete \"Alpha\".\nThis may be permanent and will completely "
                                   "delete the instance.\n\nAre you sure?"));
        // After No, nothing may have changed: the folder is there, alpha is still selected and
        // there is nothing to undo.
        if (answer == QMessageBox::No) {
            QVERIFY(QFileInfo(host.instancePath("alpha")).isDir());
            QCOMPARE(window.selectedInstance()->id(), QString("alpha"));
            QVERIFY(!undo->isEnabled());
            return;
        }

        // The trash waits for the settings writes still on their way into the folder.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(host.instancePath("alpha")), 5000);
        // The list lets the row go once its scan has seen the folder go.
        QTRY_VERIFY2_WITH_TIMEOUT(!window.selectedInstance(),
                                  qPrintable(window.selectedInstance() ? window.selectedInstance()->id() : QString()),
                                  5000);
        // The stored id is cleared as well, so the next start does not look for the trashed
        // instance.
        QCOMPARE(host.settings()->get("SelectedInstance").toString(), QString());
        QVERIFY(undo->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(viewRows(window), 1, 5000);

        undo->trigger();
        // The folder comes back on the pool.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(host.instancePath("alpha")).isDir(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(viewRows(window), 2, 5000);
        QCOMPARE(host.instances()->getInstanceGroup("alpha"), QString("Solo"));
        // The one deletion has been taken back, so undo has nothing left to work on.
        QVERIFY(!undo->isEnabled());
    }

    // With no trash to be had the user is told and decides: delete for good, or keep the instance.
    void refusedTrashOffersDeletion_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("delete") << QMessageBox::Yes;
        QTest::newRow("keep") << QMessageBox::No;
    }
    void refusedTrashOffersDeletion()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        TestMainWindowHost host;
        QTemporaryDir blocked;
        // A plain file stands where a parent folder would be needed. The data folder is set to
        // file/data, which cannot be created below a file, so moving to the trash fails there.
        writeFile(blocked.filePath("file"), "a file where the trash would go");
        // Overrides the folder set in initTestCase. It lasts until the end of this test, so the
        // late work on the pool still finds the blocked path.
        const ScopedEnvironment dataHome{{"XDG_DATA_HOME", QFile::encodeName(blocked.filePath("file/data"))}};
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");

        ModalAnswerer answerer;
        QString offer;
        // Two questions are expected in this order: the usual confirmation, always answered Yes,
        // then the offer to delete for good, answered as the data row says.
        answerer.thenAnswer(QMessageBox::Yes);
        answerer.thenAnswer(answer, &offer);
        // A deletion waits for the settings loading wrote into the folder; here they are in place already.
        QVERIFY(DurableWrites::waitForAll(10000));
        mainWindowAction(window, "actionDeleteInstance")->trigger();
        // The offer follows the trash's answer, which comes from the pool.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.remaining(), 0, 10000);
        QVERIFY2(offer.startsWith("\"Alpha\" could not be moved to the trash"), qPrintable(offer));
        // The folder goes on the pool.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo::exists(host.instancePath("alpha")), answer == QMessageBox::No, 10000);
        // A permanent deletion cannot be undone, and a kept instance has nothing to undo, so the
        // action is disabled in both cases.
        QVERIFY(!mainWindowAction(window, "actionUndoTrashInstance")->isEnabled());
        // The failed attempt must not have left a folder of its own beside the file or replaced
        // it.
        QCOMPARE(QDir(blocked.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"file"});
    }

    void runningInstanceIsNotDeleted()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");
        // Sets the flag alone, without a process, which is all the deletion check needs.
        window.selectedInstance()->setRunning(true);

        ModalAnswerer answerer;
        QString refusal;
        // A single answer is queued: the refusal takes the place of the confirmation instead of
        // following it.
        answerer.thenAnswer(QMessageBox::Ok, &refusal);
        mainWindowAction(window, "actionDeleteInstance")->trigger();
        QCOMPARE(answerer.remaining(), 0);
        QVERIFY(refusal.startsWith("The selected instance is currently running"));
        QVERIFY(QFileInfo(host.instancePath("alpha")).isDir());
        window.selectedInstance()->setRunning(false);
    }

    // The folder watcher reloads the list while a question is open, and the instance's folder is gone by then:
    // the command must neither touch the freed instance nor act on it.
    void instanceDroppedDuringAQuestionIsLeftAlone_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("delete, confirmation") << false;
        QTest::newRow("rename, folder question") << true;
    }
    void instanceDroppedDuringAQuestionIsLeftAlone()
    {
        QFETCH(bool, rename);
        TestMainWindowHost host;
        // Makes a rename stop at the question about the folder, which gives the test a moment to
        // remove the instance. The deletion case does not depend on it.
        host.settings()->set("InstRenamingMode", "AskEverytime");
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");

        ModalAnswerer answerer;
        QString question;
        answerer.then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return false;
            question = box->windowTitle();
            // A settings write still under way could otherwise put files back into the folder
            // while it is being removed.
            DurableWrites::waitForAll(10000);
            QDir(host.instancePath("alpha")).removeRecursively();
            // Reloads inside the question's event loop, so the list drops alpha while the command
            // that asked is still waiting for its answer.
            loadInstancesHere(*host.instances());
            // Deferred deletions normally wait for control to return to an outer loop. Sending
            // them here frees the instance now, so a command that kept a bare pointer would use
            // freed memory as soon as it goes on.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Yes is the answer that would make the command act, so it shows that the command
            // looks for the instance again afterwards.
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        QString unexpected;
        // This step should stay unused. If the command shows an error or another question, its
        // title is kept for the check below and the dialog is closed so the test cannot hang.
        answerer.then([&](QWidget* modal) {
            unexpected = modal->windowTitle();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return true;
        });
        // The rename goes in through the delegate's signal, as if the name had just been edited in
        // the view, so no editor has to be opened.
        if (rename)
            emit window.findChild<ListViewDelegate*>()->textChanged("Alpha", "Gamma");
        else
            mainWindowAction(window, "actionDeleteInstance")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(question, rename ? QString("Rename instance folder") : QString("Confirm Deletion"),
                                  5000);
        // Gives a dialog or a slot that was only queued the chance to run before the checks.
        QCoreApplication::processEvents();

        QCOMPARE(unexpected, QString());
        QVERIFY(!host.instances()->getInstanceById("alpha"));
        QVERIFY(!QFileInfo::exists(host.instancePath("Gamma")));
        QVERIFY(!mainWindowAction(window, "actionUndoTrashInstance")->isEnabled());
        QCOMPARE(viewRows(window), 1);
        // Either outcome is fine once alpha is gone: no selection, or one that moved on to the
        // remaining row.
        QVERIFY(!window.selectedInstance() || window.selectedInstance()->id() == "beta");
    }

    void signInRepliesGoToTheHost()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        // The query is decoded on the way: x%20y must reach the host as "x y".
        window.processURLs({QUrl("quillmere-launcher://oauth?code=abc&state=x%20y")});
        QCOMPARE(host.signInReplies.size(), 1);
        QCOMPARE(host.signInReplies.first().value("code").toString(), QString("abc"));
        QCOMPARE(host.signInReplies.first().value("state").toString(), QString("x y"));
    }

    // Pairs an action with the class name of the dialog it opens. The group command uses Qt's own
    // input dialog, so that class is expected there.
    void commandOpensItsDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialogClass");
        QTest::newRow("add") << "actionAddInstance"
                             << "NewInstanceDialog";
        QTest::newRow("copy") << "actionCopyInstance"
                              << "CopyInstanceDialog";
        QTest::newRow("icon") << "actionChangeInstIcon"
                              << "IconPickerDialog";
        QTest::newRow("group") << "actionChangeInstGroup"
                               << "QInputDialog";
        QTest::newRow("shortcut") << "actionCreateInstanceShortcut"
                                  << "CreateShortcutDialog";
    }
    void commandOpensItsDialog()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialogClass);
        TestMainWindowHost host;
        // The new instance dialog should start with this group. Dialogs that work on an existing
        // instance must not apply it, which the check for an empty group at the end covers.
        host.settings()->set("LastUsedGroupForNewInstance", "Modded");
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");

        QString seen;
        QString preselectedGroup;
        ModalAnswerer answerer;
        answerer.then([&](QWidget* modal) {
            // The class name comes from the meta object, so it names the real dialog class even
            // through a QWidget pointer.
            seen = QString::fromLatin1(modal->metaObject()->className());
            if (auto* newInstance = qobject_cast<NewInstanceDialog*>(modal))
                preselectedGroup = newInstance->instGroup();
            // Rejecting is the point of the test: the dialog opens, and nothing may be changed by
            // closing it.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return true;
        });
        mainWindowAction(window, action)->trigger();
        // The shortcut dialog opens once the pool found the desktop and menu folders.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.remaining(), 0, 10000);
        QCOMPARE(seen, dialogClass);
        if (dialogClass == "NewInstanceDialog")
            QCOMPARE(preselectedGroup, QString("Modded"));
        // A cancelled dialog changes nothing.
        QCOMPARE(viewRows(window), 2);
        QCOMPARE(window.selectedInstance()->iconKey(), host.instances()->getInstanceById("alpha")->iconKey());
        QCOMPARE(host.instances()->getInstanceGroup("alpha"), QString());
    }

    // The selected instance's folder goes while a command's dialog is open, and the selection moves on to the
    // next row: the command ends without changing that neighbour, or anything of the one that went.
    void aCommandWhoseInstanceWentMeanwhileChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("icon") << "actionChangeInstIcon";
        QTest::newRow("group") << "actionChangeInstGroup";
        QTest::newRow("shortcut in another place") << "actionCreateInstanceShortcut";
    }
    void aCommandWhoseInstanceWentMeanwhileChangesNothing()
    {
        QFETCH(QString, action);
        TestMainWindowHost host;
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");
        // Kept from before the command, to show afterwards that beta did not get the icon meant
        // for alpha.
        const QString betaIcon = host.instances()->getInstanceById("beta")->iconKey();
        QTemporaryDir elsewhere;
        const QString shortcut = elsewhere.filePath("alpha-shortcut.desktop");
        // Turns null when the instance is deleted, which lets the end of the test check that it is
        // really freed without touching it.
        const QPointer<BaseInstance> alpha = host.instances()->getInstanceById("alpha");

        // Waits for pending writes, removes the folder and reloads the list at once, so alpha is
        // gone when this returns. QVERIFY leaves just the lambda when it fails; the failure is
        // recorded but the test goes on.
        const auto dropAlpha = [&] {
            QVERIFY(DurableWrites::waitForAll(5000));
            QVERIFY(QDir(host.instancePath("alpha")).removeRecursively());
            loadInstancesHere(*host.instances());
        };
        ModalAnswerer answerer;
        answerer.then([&](QWidget* modal) {
            // The dialog is accepted with a real change after alpha has gone. A command that then
            // used the current selection would give beta the flame icon, or the group Moved in the
            // next branch.
            if (auto* picker = qobject_cast<IconPickerDialog*>(modal)) {
                dropAlpha();
                picker->chosenIconKey = "flame";
                picker->accept();
            } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                dropAlpha();
                input->setTextValue("Moved");
                input->accept();
            } else if (auto* dialog = qobject_cast<CreateShortcutDialog*>(modal)) {
                // For the shortcut, the first dialog only picks a place of the user's choice,
                // which leads to a save question. Alpha stays until that second dialog is open.
                auto* target = dialog->findChild<QComboBox*>("saveTargetSelectionBox");
                // Looks the entry up by its stored value, so the test does not depend on the order
                // of the box.
                target->setCurrentIndex(target->findData(int(ShortcutTarget::Other)));
                dialog->accept();
                return true;
            } else {
                return false;
            }
            return true;
        });
        // The shortcut's save question comes second; the folder goes while it is open.
        if (action == "actionCreateInstanceShortcut") {
            answerer.then([&](QWidget* modal) {
                auto* files = qobject_cast<QFileDialog*>(modal);
                if (!files)
                    return false;
                dropAlpha();
                // The folder is gone before a file name is given, so the command gets a valid path
                // for an instance that no longer exists and must write nothing there.
                files->selectFile(shortcut);
                // accept() is protected in QFileDialog, so it is called by name through the meta
                // object.
                QMetaObject::invokeMethod(files, "accept");
                return true;
            });
        }
        mainWindowAction(window, action)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.remaining(), 0, 10000);

        BaseInstance* beta = host.instances()->getInstanceById("beta");
        QVERIFY(beta);
        // Count, icon and group together show that the remaining instance is untouched.
        QCOMPARE(host.instances()->count(), 1);
        QCOMPARE(beta->iconKey(), betaIcon);
        QCOMPARE(host.instances()->getInstanceGroup("beta"), QString());
        // A group named Moved would show that the command had acted on some instance, even one
        // that is no longer listed.
        QVERIFY(!host.instances()->getGroups().contains("Moved"));
        QVERIFY(!QFileInfo::exists(shortcut));
        QVERIFY(!QFileInfo::exists(host.instancePath("alpha")));
        // The instance that went is freed once nothing waits on it any more.
        QTRY_VERIFY_WITH_TIMEOUT(alpha.isNull(), 5000);
    }

    void copyIsStagedAndSelected()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");

        ModalAnswerer answerer;
        answerer.then([](QWidget* modal) {
            auto* dialog = qobject_cast<CopyInstanceDialog*>(modal);
            if (!dialog)
                return false;
            // Sets the name in the dialog, so the copy can be told from its source when the
            // selection is checked.
            dialog->findChild<QLineEdit*>("instNameTextBox")->setText("Alpha Copy");
            dialog->accept();
            return true;
        });
        mainWindowAction(window, "actionCopyInstance")->trigger();
        QCOMPARE(answerer.remaining(), 0);

        // The copy is made after the dialog closes, so the third row has to be waited for before
        // the selection is looked at.
        QTRY_COMPARE_WITH_TIMEOUT(viewRows(window), 3, 5000);
        QVERIFY(window.selectedInstance());
        QCOMPARE(window.selectedInstance()->name(), QString("Alpha Copy"));
        QVERIFY(QFileInfo(window.selectedInstance()->instanceRoot()).isDir());
        // The copy needs an id of its own; with alpha's id the two could not be told apart in the
        // list or the settings.
        QVERIFY(window.selectedInstance()->id() != "alpha");
        QVERIFY(!shownBox(window, "Error"));
    }

    void addedGameInstanceIsCreatedAndSelected()
    {
        QTemporaryDir data;
        // Provides the network, metadata and game type that creating a real game instance needs.
        // It is declared before the host and the window, so it outlives both.
        GameServicesFixture services(data.path());
        QVERIFY(services.isValid());
        TestMainWindowHost host({}, services.gameType());
        services.useStoreFor(host.settings());
        host.pages = NewInstancePages::standard(0, *services.net(), *services.metadata());
        MainWindow window(&host);

        ModalAnswerer answerer;
        // Both version lists load while the dialog is open, so this step returns false and is run
        // again from the top until they are ready. Choosing the version and checking the filter
        // may therefore happen several times.
        answerer.then([](QWidget* modal) {
            auto* dialog = qobject_cast<NewInstanceDialog*>(modal);
            auto* page = dialog ? dialog->findChild<CustomPage*>() : nullptr;
            if (!page || !chooseLoaded(page->findChild<VersionSelectWidget*>("versionList"), "1.20.1"))
                return false;
            // The loader list depends on the chosen filter, so this has to come before a loader
            // version is picked.
            page->findChild<QRadioButton*>("forgeFilter")->setChecked(true);
            if (!chooseLoaded(page->findChild<VersionSelectWidget*>("loaderVersionList"), "47.1.0"))
                return false;
            // Clicks the button instead of calling accept(), so the dialog's own path for OK is
            // the one that runs.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        mainWindowAction(window, "actionAddInstance")->trigger();
        QCOMPARE(answerer.remaining(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(viewRows(window), 3, 20000);
        QVERIFY(!shownBox(window, "Error"));
        BaseInstance* created = window.selectedInstance();
        QVERIFY(created);
        // No name was typed in, so the instance takes the chosen game version as its name.
        QCOMPARE(created->name(), QString("1.20.1"));
        // The stored components must be the two versions that were picked, with the game itself
        // marked as important.
        QCOMPARE(packComponents(created->instanceRoot()),
                 (QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.1.0"}));
        QVERIFY(created->canLaunch());
    }

    void inPlaceRenameMovesTheFolderAndKeepsTheGroup()
    {
        TestMainWindowHost host;
        // This mode renames the folder along with the name and asks no question, so no modal
        // answer is queued.
        host.settings()->set("InstRenamingMode", "PhysicalDir");
        host.instances()->setInstanceGroup("alpha", "Solo");
        MainWindow window(&host);
        window.show();
        window.setSelectedInstanceById("alpha");

        mainWindowAction(window, "actionRenameInstance")->trigger();
        QTextEdit* editor = nullptr;
        // The assignment sits inside the condition on purpose: it is repeated until the view has
        // created its editor, and the pointer is then kept for the lines below.
        QTRY_VERIFY_WITH_TIMEOUT((editor = window.instanceView()->findChild<QTextEdit*>()) != nullptr, 2000);
        editor->setPlainText("Gamma");
        // Return commits the text; setting it alone would leave the rename open.
        QTest::keyClick(editor, Qt::Key_Return);

        // The id is the folder's name, so a moved folder means a new id. The null check comes
        // first because the selection can be empty while the list is being reloaded.
        QTRY_VERIFY_WITH_TIMEOUT(window.selectedInstance() && window.selectedInstance()->id() == "Gamma", 5000);
        QVERIFY(QFileInfo(host.instancePath("Gamma")).isDir());
        QVERIFY(!QFileInfo::exists(host.instancePath("alpha")));
        QCOMPARE(window.selectedInstance()->name(), QString("Gamma"));
        // Groups are looked up by id, so the entry must have moved from alpha to Gamma with the
        // folder.
        QCOMPARE(host.instances()->getInstanceGroup("Gamma"), QString("Solo"));
        QCOMPARE(host.settings()->get("SelectedInstance").toString(), QString("Gamma"));
    }

    void foldersOpenInTheFileBrowser()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        window.setSelectedInstanceById("beta");
        mainWindowAction(window, "actionViewSelectedInstFolder")->trigger();
        mainWindowAction(window, "actionViewInstanceFolder")->trigger();
        mainWindowAction(window, "actionViewCentralModsFolder")->trigger();
        mainWindowAction(window, "actionViewLauncherRootFolder")->trigger();
        // The paths are recorded in the order of the four triggers. Only the first depends on the
        // selection, which is beta here.
        QCOMPARE(host.openedPaths, (QStringList{host.instancePath("beta"),
                                                host.settings()->get("InstanceDir").toString(), "mods (made)", "."}));
        // Without a theme manager there are no theme folders to offer.
        QVERIFY(!mainWindowAction(window, "actionViewIconThemeFolder")->isVisible());

        mainWindowAction(window, "actionSettings")->trigger();
        QCOMPARE(host.shownSettings, QStringList{"global-settings"});
    }

    void contextMenuOnAnInstanceListsItsCommands()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        window.show();
        window.setSelectedInstanceById("alpha");
        QAbstractItemView* view = window.instanceView();
        // The middle of the row in the viewport's coordinates, so the request lands on alpha and
        // not on the empty area.
        const QPoint onAlpha = view->visualRect(view->currentIndex()).center();

        QStringList entries;
        // The menu is a popup, not a modal widget.
        QTimer popupPoll;
        // The request below blocks while the menu is open, so the entries are read by a timer that
        // runs in the menu's own event loop. It looks every 10 ms until a popup is up.
        connect(&popupPoll, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    entries << (action->isSeparator() ? QString("-") : action->objectName());
                // Without this the menu would stay open and the request would not return.
                menu->close();
                popupPoll.stop();
            }
        });
        popupPoll.start(10);
        // Comes back after the menu is closed, so the entries are complete when they are compared.
        emit view->customContextMenuRequested(onAlpha);
        // The first entry has no object name, which gives the empty string. Commands that are
        // disabled for alpha, such as launch and kill, are listed all the same.
        QCOMPARE(entries,
                 (QStringList{"", "-", "actionRenameInstance", "actionChangeInstIcon", "-", "actionLaunchInstance",
                              "actionKillInstance", "-", "actionEditInstance", "actionChangeInstGroup",
                              "actionViewSelectedInstFolder", "actionExportInstance", "actionCopyInstance",
                              "actionDeleteInstance", "actionCreateInstanceShortcut", "-"}));
    }

    void altTogglesTheHiddenMenuBar()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        window.show();
        QVERIFY(!window.menuBar()->isVisible());
        QVERIFY(window.findChild<QToolBar*>("mainToolBar")->isVisible());
        // The release of the key is what toggles the bar, and it has to arrive with no other key
        // in between.
        QTest::keyRelease(&window, Qt::Key_Alt);
        QVERIFY(window.menuBar()->isVisible());
        QTest::keyRelease(&window, Qt::Key_Alt);
        QVERIFY(!window.menuBar()->isVisible());

        // The setting is read when a window is built, so a second window is made to see its
        // effect.
        host.settings()->set("MenuBarInsteadOfToolBar", true);
        MainWindow menuWindow(&host);
        menuWindow.show();
        QVERIFY(menuWindow.menuBar()->isVisible());
        QVERIFY(!menuWindow.findChild<QToolBar*>("mainToolBar")->isVisible());
        // A menu bar that is there by choice is not hidden by Alt; only the hidden one is toggled.
        QTest::keyRelease(&menuWindow, Qt::Key_Alt);
        QVERIFY(menuWindow.menuBar()->isVisible());
    }

    void closingStoresTheWindowState()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        window.show();
        // Has to be watching before close(), since the signal is sent during that call.
        QSignalSpy closing(&window, &MainWindow::isClosing);
        QVERIFY(window.close());
        QCOMPARE(closing.size(), 1);
        // State, geometry and the visible tool bar entries are stored while closing, so they can
        // be read while the window object still exists.
        QVERIFY(!host.settings()->get("MainWindowState").toString().isEmpty());
        QVERIFY(!host.settings()->get("MainWindowGeometry").toString().isEmpty());
        QVERIFY(!host.settings()->get("WideBarVisibility_instanceToolBar").toString().isEmpty());
    }
};

// The moc output for the class above is included after it, because its code needs the full class
// definition.
QUILL_TEST(MainWindowTest)
#include "MainWindowTest.moc"
