/*
 * Exercises the main window's commands: accounts, groups, folders, links, log window, cat,
 * colours, play time and folder warnings. Tests find actions by object name, trigger them, and
 * read the result from widgets or from the TestMainWindowHost, which records what the window asked
 * of it. Answers to modal dialogs are queued before the command, since the trigger returns after
 * the dialog has closed. Boxes that do not block are read from the window's children afterwards.
 * Group changes are saved on a pool, so a test that reads the file waits for the writes first.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>

#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "tasks/DurableWrites.h"
#include "ui/instanceview/InstanceView.h"
#include "ui/mainwindow/InstanceActions.h"
#include "ui/mainwindow/MainWindow.h"

namespace {
// Stands for a translation file that arrives after the window has shown: every text is marked.
class MarkingTranslator final : public QTranslator
{
public:
    // A translator without a loaded file counts as empty, and installTranslator() announces no
    // language change for an empty one. Without this override the widgets would never be told to
    // update their texts.
    bool isEmpty() const override { return false; }
    // Ignores context, disambiguation and plural count, so "Error" becomes "[fr] Error" wherever
    // it is used.
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        return QStringLiteral("[fr] ") + QString::fromUtf8(sourceText);
    }
};

// Searches the window's children at any depth and gives null when no action has that name.
QAction* action(MainWindow& window, const QString& name)
{
    return window.findChild<QAction*>(name);
}

// Keeps the menu's order, writes a separator as "-" and leaves the ampersands of the mnemonics in
// the texts.
QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* entry : menu->actions())
        texts << (entry->isSeparator() ? QString("-") : entry->text());
    return texts;
}

// Leaves out hidden boxes, because a closed box can remain a child of the window for a while.
QList<QMessageBox*> shownBoxes(MainWindow& window)
{
    QList<QMessageBox*> boxes;
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->isVisible())
            boxes << box;
    return boxes;
}

// The title the desktop shows: the system adds the application's display name unless the title ends with it.
QString shownTitle(const QString& title)
{
    const QString application = QGuiApplication::applicationDisplayName();
    if (title.endsWith(application))
        return title;
    // With the application named "Quillmere Launcher 0.2.10", the title "Error" is shown as "Error
    // — Quillmere Launcher 0.2.10". An empty title shows the name alone.
    return title.isEmpty() ? application : title + QString::fromUtf8(" \u2014 ") + application;
}

// Recognises the label by the start of its untranslated text. It is found even when hidden, which
// the switched-off row relies on.
QLabel* playTimeLabel(MainWindow& window)
{
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>())
        if (label->text().startsWith("Total playtime"))
            return label;
    return nullptr;
}

// A viewport point in the header of the group.
QPoint headerPoint(InstanceView* view, const QString& group)
{
    view->groupNameAt(QPoint());  // runs a pending layout
    // Categories are placed in content coordinates, so the scroll offset is taken off. A group at
    // 100 in a view scrolled by 40 gives 100 + 6 - 40 = 66.
    return QPoint(20, view->category(group)->verticalPosition() + 6 - view->verticalScrollBar()->value());
}

// Runs the context menu that the view asks for at `at` and returns its entries' texts.
QStringList contextMenuAt(InstanceView* view, const QPoint& at, QList<QVariant>* data = nullptr)
{
    QStringList entries;
    // The menu runs an event loop of its own while the signal below is being handled, so a timer
    // has to look for it from inside that loop. If no menu opens, the returned list is empty.
    QTimer popupPoll;
    QObject::connect(&popupPoll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Texts and data are copied before close(), as the menu may be deleted once its loop
            // ends.
            entries = menuTexts(menu);
            if (data)
                for (const QAction* entry : menu->actions())
                    data->append(entry->data());
            menu->close();
            popupPoll.stop();
        }
    });
    popupPoll.start(10);
    // The signal is sent directly in place of a right click, with the position in viewport
    // coordinates.
    emit view->customContextMenuRequested(at);
    return entries;
}
}  // namespace

// Tests build their own host and window, with the host declared first so that it outlives the
// window. What they share is the environment set up in initTestCase() and the application object,
// whose display name and translators a test must restore.
class MainWindowCommandsTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_environment, so the folder is removed after that member has been
    // destroyed.
    QTemporaryDir m_home;
    ScopedEnvironment m_environment;

private slots:
    // Runs once before the first test and points the home and data folders into a temporary one,
    // so that lookups through these variables stay out of the user's own files.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/data"));
    }

    void accountsMenuListsTheAccounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("no accounts") << 0;
        // Ten is one more than the nine number shortcuts, so the last account shows what happens
        // without one.
        QTest::newRow("ten accounts") << 10;
    }
    void accountsMenuListsTheAccounts()
    {
        QFETCH(int, count);
        TestMainWindowHost host;
        for (int i = 0; i < count; ++i)
            host.accounts()->addAccount(MinecraftAccount::createOffline(QString("Player%1").arg(i)));
        MainWindow window(&host);
        auto* menu = window.findChild<QMenu*>("accountsMenu");
        QVERIFY(menu);
        const QList<QAction*> entries = menu->actions();
        QAction* noDefault = action(window, "actionNoDefaultAccount");
        if (count == 0) {
            QCOMPARE(menuTexts(menu),
                     (QStringList{"No accounts added!", "-", "No Default Account", "-", "&Manage Accounts..."}));
            // The placeholder entry is there to be read, not chosen.
            QVERIFY(!entries.first()->isEnabled());
        } else {
            // Besides the accounts there are four entries: a separator, the no-default choice,
            // another separator and the manage command.
            QCOMPARE(entries.size(), count + 4);
            for (int i = 0; i < count; ++i) {
                QCOMPARE(entries.at(i)->text(), host.accounts()->at(i)->displayName());
                // Indexes 0 to 8 get Ctrl+1 to Ctrl+9, and the tenth account gets no shortcut.
                // Ctrl+0 belongs to the no-default entry.
                QCOMPARE(entries.at(i)->shortcut(),
                         i < 9 ? QKeySequence(QString("Ctrl+%1").arg(i + 1)) : QKeySequence());
                QVERIFY(entries.at(i)->isCheckable() && !entries.at(i)->isChecked());
            }
            // With ten accounts the separator is at index 10 and the no-default entry at 11.
            QCOMPARE(entries.at(count + 1), noDefault);
        }
        QVERIFY(noDefault->isChecked());
        QCOMPARE(noDefault->shortcut(), QKeySequence("Ctrl+0"));
        // The accounts button drops down the same entries.
        QAction* button = action(window, "actionAccountsButton");
        // Compares the action pointers, so the button must offer the very same objects, not copies
        // with equal texts.
        QCOMPARE(button->menu()->actions(), entries);
        QCOMPARE(button->text(), QString("Accounts"));
    }

    void choosingTheDefaultAccount()
    {
        TestMainWindowHost host;
        auto alex = MinecraftAccount::createOffline("Alex");
        auto steve = MinecraftAccount::createOffline("Steve");
        host.accounts()->addAccount(alex);
        host.accounts()->addAccount(steve);
        // An account with a use count above zero is marked "(in use)" in the menu and on the
        // button. The matching decrement is at the end of the test.
        alex->incrementUses();
        host.accounts()->setDefaultAccount(alex);
        MainWindow window(&host);
        auto* menu = window.findChild<QMenu*>("accountsMenu");
        const QString inUse = alex->displayName() + " (in use)";
        QCOMPARE(menu->actions().at(0)->text(), inUse);
        QVERIFY(menu->actions().at(0)->isChecked());
        QCOMPARE(action(window, "actionAccountsButton")->text(), inUse);

        // Created after the default account was set, so its count starts from zero at this point.
        QSignalSpy changes(host.accounts(), &AccountList::defaultAccountChanged);
        action(window, "actionNoDefaultAccount")->trigger();
        QCOMPARE(changes.size(), 1);
        QVERIFY(!host.accounts()->defaultAccount());
        QVERIFY(action(window, "actionNoDefaultAccount")->isChecked());
        QCOMPARE(action(window, "actionAccountsButton")->text(), QString("Accounts"));

        // However often the menu was rebuilt, one choice is one change.
        menu->actions().at(1)->trigger();
        // Two signals in all, one for each choice. Connections piling up with each rebuild of the
        // menu would make it more.
        QCOMPARE(changes.size(), 2);
        QVERIFY(host.accounts()->defaultAccount() == steve);
        QCOMPARE(action(window, "actionAccountsButton")->text(), steve->displayName());
        QVERIFY(menu->actions().at(1)->isChecked());
        QVERIFY(!action(window, "actionNoDefaultAccount")->isChecked());
        alex->decrementUses();
    }

    void statusBarShowsTheTotalPlayTime_data()
    {
        QTest::addColumn<int>("alphaSeconds");
        QTest::addColumn<int>("betaSeconds");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        // 3000 + 720 = 3720 seconds, which is one hour (3600) and 120 seconds, or two minutes.
        QTest::newRow("an hour and two minutes in all") << 3000 << 720 << true << "Total playtime: 1h 2min";
        QTest::newRow("nothing played yet") << 0 << 0 << true << "Total playtime: 0s";
        QTest::newRow("switched off") << 3000 << 720 << false << "";
    }
    void statusBarShowsTheTotalPlayTime()
    {
        QFETCH(int, alphaSeconds);
        QFETCH(int, betaSeconds);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        TestMainWindowHost host(
            {{"alpha", {{"totalTimePlayed", alphaSeconds}}}, {"beta", {{"totalTimePlayed", betaSeconds}}}});
        // Set before the window is built, so the label has the right state from the start.
        host.settings()->set("ShowGlobalGameTime", shown);
        MainWindow window(&host);
        QLabel* label = playTimeLabel(window);
        QVERIFY(label);
        // The window is never shown, so isVisible() would be false in either case. isHidden()
        // tells whether the label itself was switched off.
        QCOMPARE(label->isHidden(), !shown);
        if (shown)
            QCOMPARE(label->text(), text);
    }

    void renameGroupRules_data()
    {
        QTest::addColumn<QString>("answer");
        // Empty when the answer is accepted and no warning may follow.
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("alphaGroup");
        // Names are compared without regard to case, so "other" collides with beta's "Other" and
        // alpha stays in "Solo".
        QTest::newRow("another group in other letter case") << "other"
                                                            << "Group already exists. :/"
                                                            << "Solo";
        // Nothing is left after the blanks are removed, so the answer counts as empty.
        QTest::newRow("blanks only") << "   "
                                     << "Cannot set empty name."
                                     << "Solo";
        // The collision check must leave out the group being renamed, or its letter case could not
        // be changed.
        QTest::newRow("own name in other letter case") << "SOLO"
                                                       << ""
                                                       << "SOLO";
        // Outer blanks go and inner runs shrink to one, so "  Fresh   Group " is stored as "Fresh
        // Group".
        QTest::newRow("new name, white space simplified") << "  Fresh   Group "
                                                          << ""
                                                          << "Fresh Group";
    }
    void changeGroupBoxShowsItsTitleAndMovesTheInstance()
    {
        TestMainWindowHost host;
        host.instances()->setInstanceGroup("alpha", "Solo");
        host.instances()->setInstanceGroup("beta", "Other");
        MainWindow window(&host);
        window.setSelectedInstanceById("alpha");
        const QString displayName = QGuiApplication::applicationDisplayName();
        // A long, fixed display name makes the width check below independent of the test program's
        // own name. The guard puts the old name back even when a check returns early.
        QGuiApplication::setApplicationDisplayName("Quillmere Launcher 0.2.10");
        const auto restoreName = qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(displayName); });

        ModalAnswerer answerer;
        QString shown;
        int width = 0;
        int titleWidth = 0;
        answerer.then([&](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            if (!input)
                return false;
            shown = input->windowTitle() + "|" + input->textValue();
            width = input->width();
            // Measured while the dialog is open, with the dialog's own font. The text is the title
            // together with the part the desktop adds.
            titleWidth = input->fontMetrics().horizontalAdvance("Group name — Quillmere Launcher 0.2.10");
            // The blanks around the name must be gone when the group is stored, so alpha joins the
            // existing "Other".
            input->setTextValue("  Other  ");
            input->accept();
            return true;
        });
        action(window, "actionChangeInstGroup")->trigger();
        // Zero means the handler met its input dialog and closed it. Otherwise the captured values
        // would still be empty.
        QCOMPARE(answerer.remaining(), 0);
        QCOMPARE(shown, QString("Group name|Solo"));
        // The whole title the desktop shows, with room for the title bar's buttons.
        QVERIFY2(width >= titleWidth + 100, qPrintable(QString("%1 < %2 + 100").arg(width).arg(titleWidth)));
        QCOMPARE(host.instances()->getInstanceGroup("alpha"), QString("Other"));
    }

    void renameGroupRules()
    {
        QFETCH(QString, answer);
        QFETCH(QString, warning);
        QFETCH(QString, alphaGroup);
        TestMainWindowHost host;
        host.instances()->setInstanceGroup("alpha", "Solo");
        host.instances()->setInstanceGroup("beta", "Other");
        MainWindow window(&host);

        ModalAnswerer answerer;
        QString question;
        answerer.then([&](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            if (!input)
                return false;
            question = input->windowTitle() + "|" + input->textValue();
            input->setTextValue(answer);
            input->accept();
            return true;
        });
        QString shownWarning;
        // The second answer is queued just for rows that expect a warning. A warning that fails to
        // appear leaves it unused, and the remaining() check below fails.
        if (!warning.isEmpty())
            answerer.thenAnswer(QMessageBox::Ok, &shownWarning);
        window.instanceActions()->renameGroup("Solo");
        QCOMPARE(answerer.remaining(), 0);
        QCOMPARE(question, QString("Rename group|Solo"));
        QCOMPARE(shownWarning, warning);
        // For a refused answer this is still "Solo"; beta's group must stay the same in all rows.
        QCOMPARE(host.instances()->getInstanceGroup("alpha"), alphaGroup);
        QCOMPARE(host.instances()->getInstanceGroup("beta"), QString("Other"));
    }

    void deleteGroupUngroupsItsMembers()
    {
        TestMainWindowHost host;
        host.instances()->setInstanceGroup("alpha", "Solo");
        MainWindow window(&host);
        ModalAnswerer answerer;
        QString question;
        answerer.thenAnswer(QMessageBox::Yes, &question);
        window.instanceActions()->deleteGroup("Solo");
        QCOMPARE(answerer.remaining(), 0);
        QCOMPARE(question, QString("Are you sure you want to delete the group 'Solo'?"));
        // An empty group name means the instance is ungrouped. The instance itself is not deleted
        // with its group.
        QCOMPARE(host.instances()->getInstanceGroup("alpha"), QString());
        QVERIFY(!host.instances()->getGroups().contains("Solo"));
    }

    void contextMenuOfAGroupOffersItsCommands()
    {
        TestMainWindowHost host;
        host.instances()->setInstanceGroup("alpha", "Solo");
        MainWindow window(&host);
        // The window is shown so that the view has a real size and layout for the points used
        // below.
        window.show();
        InstanceView* view = window.instanceView();
        QList<QVariant> data;
        QCOMPARE(contextMenuAt(view, headerPoint(view, "Solo"), &data),
                 (QStringList{"Solo", "-", "&Create instance", "&Delete group", "&Rename group"}));
        // Index 2 is "&Create instance". Its data carries the group, so that the new instance can
        // be put into it.
        QCOMPARE(data.at(2).toMap().value("group").toString(), QString("Solo"));

        // Below every group: the launcher's name, and creating without a group.
        data.clear();
        // A point 5 pixels above the viewport's lower edge, which lies below the last group as
        // long as the window has room to spare. The list is cleared beforehand because
        // contextMenuAt() appends to it.
        QCOMPARE(contextMenuAt(view, QPoint(20, view->viewport()->height() - 5), &data),
                 (QStringList{"Quillmere Launcher", "-", "&Create instance"}));
        // No data on the create entry means that no group is chosen in advance.
        QVERIFY(data.at(2).isNull());
    }

    void headerClickCollapsesAndStoresTheGroup()
    {
        TestMainWindowHost host;
        host.instances()->setInstanceGroup("alpha", "Solo");
        MainWindow window(&host);
        window.show();
        InstanceView* view = window.instanceView();
        const QString groupsFile = host.settings()->get("InstanceDir").toString() + "/instgroups.json";
        // The group file is saved on the pool.
        QVERIFY(DurableWrites::waitForAll(10000));
        // Read after the pending writes are done. Otherwise the late save of the group assignment
        // could pass for the change made by the click.
        const QByteArray before = readFile(groupsFile);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, headerPoint(view, "Solo"));
        QVERIFY(host.instances()->isGroupCollapsed("Solo"));
        QVERIFY(DurableWrites::waitForAll(10000));
        // The collapsed state is part of the file, so the click must change its bytes.
        QVERIFY(readFile(groupsFile) != before);
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex tile = view->model()->index(row, 0);
            // Tiles of the collapsed group have no valid rectangle, and tiles of other groups must
            // keep theirs. The user role gives a tile's group.
            QCOMPARE(view->visualRect(tile).isValid(), tile.data(Qt::UserRole).toString() != "Solo");
        }

        // A new window starts with the group collapsed.
        MainWindow again(&host);
        again.show();
        // The second window shares the host and its instance list, so it must take the collapsed
        // state from there.
        QVERIFY(again.instanceView()->category("Solo")->collapsed);
    }

    void tileDroppedOnAnotherGroupChangesItsGroup()
    {
        TestMainWindowHost host;
        host.instances()->setInstanceGroup("alpha", "Solo");
        // Puts beta in "Other" so that the target group exists before the drop.
        host.instances()->setInstanceGroup("beta", "Other");
        MainWindow window(&host);
        window.show();
        InstanceView* view = window.instanceView();
        // Only a real drag started by the view counts as a move (the platform sets its source, which a test
        // cannot), so the view's report of it stands in for the drag.
        emit view->instanceDroppedOnGroup("alpha", "Other");
        // The signal carries the instance id and the target group, and the change is made before
        // emit returns.
        QCOMPARE(host.instances()->getInstanceGroup("alpha"), QString("Other"));
    }

    void catFollowsItsAction()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        QAction* cat = action(window, "actionCAT");
        QVERIFY(!cat->isChecked());
        QVERIFY(!window.instanceView()->paintsCat());
        cat->trigger();
        QVERIFY(window.instanceView()->paintsCat());
        // The choice is stored as well as painted, and switching off below must store false again.
        QCOMPARE(host.settings()->get("TheCat").toBool(), true);
        emit host.currentCatChanged(1);
        // A change of the picture while the cat is on must not switch it off.
        QVERIFY(window.instanceView()->paintsCat());
        cat->trigger();
        QVERIFY(!window.instanceView()->paintsCat());
        QCOMPARE(host.settings()->get("TheCat").toBool(), false);
    }

    void konamiCodeSwitchesTheColours()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        auto* toolBar = window.findChild<QToolBar*>("mainToolBar");
        // Types the ten keys into the instance view, one click per key. The sequence has to be
        // noticed there, although the colours change on the toolbars.
        const auto typeCode = [&window] {
            for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                                Qt::Key_Left, Qt::Key_Right, Qt::Key_B, Qt::Key_A})
                QTest::keyClick(window.instanceView(), key);
        };
        typeCode();
        QVERIFY(
            toolBar->styleSheet().startsWith("background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0,"));
        // The gradient runs left to right on the main tool bar (x2:1, y2:0) and top to bottom on
        // the instance tool bar (x2:0, y2:1).
        QVERIFY(window.findChild<QToolBar*>("instanceToolBar")->styleSheet().contains("x2:0, y2:1"));
        typeCode();
        QVERIFY(toolBar->styleSheet().isEmpty());
        // Another style sheet meanwhile: the next code turns the colours on again.
        toolBar->setStyleSheet("color: red;");
        typeCode();
        // A style sheet that is merely not empty must not count as the colours being on, or this
        // code would clear it instead.
        QVERIFY(toolBar->styleSheet().startsWith("background-color"));
    }

    void failedMetadataClearIsReported()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        action(window, "actionClearMetadata")->trigger();
        QCOMPARE(host.metadataClears, 1);
        // A successful clear is silent.
        QVERIFY(shownBoxes(window).isEmpty());

        // Makes the host report failure from here on, so the next trigger takes the error path.
        host.metadataClearSucceeds = false;
        action(window, "actionClearMetadata")->trigger();
        QCOMPARE(host.metadataClears, 2);
        // The box may appear a little after the trigger, so the test waits up to two seconds for
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(window).size(), 1, 2000);
        QMessageBox* box = shownBoxes(window).first();
        QCOMPARE(box->windowTitle(), QString("Error"));
        QVERIFY(box->text().startsWith("Metadata cache clear Failed!\n"));
        QVERIFY(box->text().contains("delete the folder named \"meta\""));
    }

    void folderActionsOpenTheirFolders_data()
    {
        QTest::addColumn<QString>("name");
        // Names the setting that holds the folder. When it is empty, the folder column is used as
        // it stands.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("folder");
        // Whether the host's record of the opened path must end in " (made)".
        QTest::addColumn<bool>("made");
        QTest::newRow("launcher root") << "actionViewLauncherRootFolder"
                                       << ""
                                       << "." << false;
        QTest::newRow("instances") << "actionViewInstanceFolder"
                                   << "InstanceDir"
                                   << "" << false;
        QTest::newRow("central mods") << "actionViewCentralModsFolder"
                                      << "CentralModsDir"
                                      << "" << true;
        QTest::newRow("skins") << "actionViewSkinsFolder"
                               << "SkinsDir"
                               << "" << true;
        QTest::newRow("java") << "actionViewJavaFolder"
                              << ""
                              << "java" << true;
        QTest::newRow("logs") << "actionViewLogsFolder"
                              << ""
                              << "logs" << true;
    }
    void folderActionsOpenTheirFolders()
    {
        QFETCH(QString, name);
        QFETCH(QString, setting);
        QFETCH(QString, folder);
        QFETCH(bool, made);
        TestMainWindowHost host;
        MainWindow window(&host);
        if (!setting.isEmpty())
            folder = host.settings()->get(setting).toString();
        // Catches a setting without a value, for which the comparison below would say little.
        QVERIFY(!folder.isEmpty());
        QVERIFY(action(window, name)->isVisible());
        action(window, name)->trigger();
        // Compares the whole list, so exactly one path may have been opened. For the logs row it
        // is "logs (made)".
        QCOMPARE(host.openedPaths, QStringList{folder + (made ? " (made)" : "")});
    }

    void linkActionsOpenTheirAddresses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        // The addresses come from the build configuration and may be empty, so the test handles
        // both cases.
        QTest::newRow("bug tracker") << "actionReportBug" << BuildConfig.bugTrackerUrl;
        QTest::newRow("community page") << "actionDISCORD" << BuildConfig.discordUrl;
        QTest::newRow("matrix") << "actionMATRIX" << BuildConfig.matrixUrl;
        QTest::newRow("subreddit") << "actionREDDIT" << BuildConfig.redditUrl;
        QTest::newRow("wiki") << "actionOpenWiki" << BuildConfig.wikiUrl;
    }
    void linkActionsOpenTheirAddresses()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        TestMainWindowHost host;
        MainWindow window(&host);
        QAction* link = action(window, name);
        // An empty address hides its action.
        QCOMPARE(link->isVisible(), !address.isEmpty());
        // A hidden action has nothing to open, so the row ends here.
        if (address.isEmpty())
            return;
        link->trigger();
        // The expected address is parsed and written out by QUrl as well, so that normalisation
        // does not make equal addresses differ.
        QCOMPARE(host.openedPaths, QStringList{QUrl(address, QUrl::TolerantMode).toString()});
    }

    void viewLogsOpensTheLogWindow()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        action(window, "actionViewLog")->trigger();
        QCOMPARE(host.logWindowsShown, 1);
        // The log window is the launcher's own, so nothing may be handed to the desktop to open.
        QVERIFY(host.openedPaths.isEmpty());
    }

    void instanceFolderProblemsAreShownWithoutBlocking_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("texts");
        const QString temp = QDir::tempPath();
        // The folders are never created; the check works on the text of the path.
        QTest::newRow("ordinary folder") << "/srv/quillmere/instances" << QStringList();
        QTest::newRow("exclamation mark") << "/srv/quill!mere/instances"
                                          << QStringList{
                                                 "Your instance folder contains '!' and this is known to "
                                                 "cause Java problems!"};
        QTest::newRow("temporary folder") << temp + "/launcher/instances"
                                          << QStringList{QString("Your instance folder is in a temporary folder: "
                                                                 "'%1'!")
                                                             .arg(temp)};
        // This path is in the temporary folder and also contains "Rar$". A single text is
        // expected, so the archive warning takes the place of the temporary folder one.
        QTest::newRow("unextracted archive in the temporary folder")
            << temp + "/Rar$EXa1/instances"
            << QStringList{
                   "Your instance folder contains 'Rar$' - that means you haven't extracted the launcher "
                   "archive!"};
    }
    void instanceFolderProblemsAreShownWithoutBlocking()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, texts);
        const QString oldName = QGuiApplication::applicationDisplayName();
        // The display name is made of the name and the version. A title holding the name without
        // the version would not end with it, so the desktop would add it and the name would be
        // seen twice.
        QGuiApplication::setApplicationDisplayName(
            QString("%1 %2").arg(BuildConfig.displayName, BuildConfig.versionString()));
        const auto restoreName = qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(oldName); });
        TestMainWindowHost host;
        MainWindow window(&host);
        QCOMPARE(shownTitle(window.windowTitle()).count(BuildConfig.displayName), 1);
        // Changed after the window was built, so the boxes below come from the explicit call that
        // follows.
        host.settings()->set("InstanceDir", folder);
        window.checkInstancePathForProblems();
        QStringList shown;
        for (QMessageBox* box : shownBoxes(window)) {
            shown << box->text();
            // A modal box would keep the player from the window behind it.
            QVERIFY(!box->isModal());
            QCOMPARE(shownTitle(box->windowTitle()).count(BuildConfig.displayName), 1);
            QVERIFY(!box->windowTitle().isEmpty());
            // The box needs a title that tells it apart from the main window.
            QVERIFY(box->windowTitle() != window.windowTitle());
        }
        QCOMPARE(shown, texts);
    }

    // At first start the chosen language is loaded after the warning has shown: the warning follows it.
    void instanceFolderWarningFollowsALanguageLoadedLater()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        host.settings()->set("InstanceDir", QDir::tempPath() + "/launcher/instances");
        window.checkInstancePathForProblems();
        QCOMPARE(shownBoxes(window).size(), 1);
        QMessageBox* box = shownBoxes(window).first();
        // The starting point: no mark yet, so the mark found later must come from the translator.
        QVERIFY(!box->text().startsWith("[fr] "));

        MarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Declared after the translator and so run before it is destroyed. Left installed, it
        // would mark the texts of later tests too.
        const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        // Qt posts the language change to the top-level widgets, so the events must be delivered
        // before the texts are read.
        QCoreApplication::processEvents();
        QVERIFY(box->text().startsWith("[fr] Your instance folder is in a temporary folder"));
        // The box has three texts, and all of them must follow the language, not just the main
        // one.
        QVERIFY(box->informativeText().startsWith("[fr] "));
        QVERIFY(box->windowTitle().startsWith("[fr] "));
    }
};

QUILL_TEST(MainWindowCommandsTest)
#include "MainWindowCommandsTest.moc"
