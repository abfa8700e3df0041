/*
 * Drives a real MainWindow with simulated key presses and checks what the user would see: an open
 * menu, a settings request, a deletion that can be undone, and focus moving into the tool bars.
 * Each test builds its own TestMainWindowHost and window, activates the window, and sends keys to
 * whichever widget holds the focus. Effects that may arrive later are polled with a timeout, while
 * the checks after them read the state at once.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "ScopedEnvironment.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "ui/instanceview/InstanceView.h"
#include "ui/mainwindow/MainWindow.h"

namespace {
QAction* action(MainWindow& window, const QString& name)
{
    return window.findChild<QAction*>(name);
}

// Shown and active, so that window-wide keys reach it.
bool activate(MainWindow& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Falls back to the window when nothing has the focus, because QTest needs a widget to deliver a
// key to.
QWidget* focused(MainWindow& window)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : &window;
}

int viewRows(MainWindow& window)
{
    return window.instanceView()->model()->rowCount();
}
}  // namespace

// The keyboard reaches every command, also while the menu bar is hidden (which it is by default).
class MainWindowKeysTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    // Declared after m_home, so it is destroyed first, while the temporary directory still exists.
    ScopedEnvironment m_environment;

private slots:
    // Qt Test runs this once before the tests, so both variables point into the temporary
    // directory before any window is built.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/data"));
    }

    void altLetterOpensAMenuOfTheHiddenBar_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+F") << Qt::Key_F << "fileMenu";
        QTest::newRow("Alt+E") << Qt::Key_E << "editMenu";
        QTest::newRow("Alt+O") << Qt::Key_O << "foldersMenu";
        QTest::newRow("Alt+H") << Qt::Key_H << "helpMenu";
    }
    void altLetterOpensAMenuOfTheHiddenBar()
    {
        QFETCH(Qt::Key, key);
        QFETCH(QString, menu);
        TestMainWindowHost host;
        MainWindow window(&host);
        QVERIFY(activate(window));
        QVERIFY(!window.menuBar()->isVisible());

        // Only the press: the release of Alt goes to the open menu, not to the window.
        QTest::keyPress(focused(window), key, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 2000);
        QCOMPARE(QApplication::activePopupWidget()->objectName(), menu);
        QVERIFY(window.menuBar()->isVisible());

        // The bar is shown only for as long as the menu needs it, so closing the popup has to hide
        // it again.
        QApplication::activePopupWidget()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.menuBar()->isVisible(), 2000);
    }

    void settingsHasAKey()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        QVERIFY(activate(window));
        // The key is read from the action, so the test holds for whatever shortcut is assigned, as
        // long as there is one.
        const QKeySequence key = action(window, "actionSettings")->shortcut();
        QVERIFY(!key.isEmpty());
        QTest::keySequence(focused(window), key);
        // Comparing the whole list also catches a key that opens the settings twice.
        QCOMPARE(host.shownSettings, QStringList{"global-settings"});
    }

    void deletionSaysItCanBeUndone_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("undone with Ctrl+Z") << true;
        QTest::newRow("undone from the notice") << false;
    }
    void deletionSaysItCanBeUndone()
    {
        QFETCH(bool, byKey);
        TestMainWindowHost host;
        MainWindow window(&host);
        QVERIFY(activate(window));
        window.setSelectedInstanceById("alpha");
        auto* notice = window.findChild<QLabel*>("undoTrashNotice");
        QVERIFY(notice && !notice->isVisible());

        // The answer is queued before Delete is pressed, since a modal question would hold up
        // keyClick until it is answered. Zero remaining proves that the question was asked.
        ModalAnswerer answerer;
        answerer.thenAnswer(QMessageBox::Yes);
        QTest::keyClick(window.instanceView(), Qt::Key_Delete);
        QCOMPARE(answerer.remaining(), 0);
        // The test platform does not hand the activation back when the question closes.
        QVERIFY(activate(window));
        QTRY_COMPARE_WITH_TIMEOUT(viewRows(window), 1, 5000);
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains("\"Alpha\" was moved to the trash."), qPrintable(notice->text()));
        // The notice must name the undo key as the current platform writes it, so the expected
        // text is built from the standard key.
        QVERIFY2(notice->text().contains(QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText)),
                 qPrintable(notice->text()));

        // The second row emits the label's signal directly, which tests the link's handler without
        // having to hit the link with the mouse.
        if (byKey)
            QTest::keySequence(focused(window), QKeySequence::Undo);
        else
            emit notice->linkActivated("undo");
        // The row count goes from 1 back to 2, and by then the notice and the undo action must
        // already be off.
        QTRY_COMPARE_WITH_TIMEOUT(viewRows(window), 2, 5000);
        QVERIFY(host.instances()->getInstanceById("alpha"));
        QVERIFY(!notice->isVisible());
        QVERIFY(!action(window, "actionUndoTrashInstance")->isEnabled());
    }

    void tabReachesTheToolBars()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        QVERIFY(activate(window));
        window.setSelectedInstanceById("alpha");
        window.instanceView()->setFocus();
        QSet<QString> bars;
        // Stops as soon as both bars are found. The limit of 40 presses turns an unreachable bar
        // into a failed comparison instead of an endless loop, and the set counts a bar once
        // however many of its buttons take the focus.
        for (int i = 0; i < 40 && bars.size() < 2; ++i) {
            QTest::keyClick(focused(window), Qt::Key_Tab);
            if (auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget()))
                if (auto* bar = qobject_cast<QToolBar*>(button->parentWidget()))
                    bars.insert(bar->objectName());
        }
        QCOMPARE(bars, (QSet<QString>{"mainToolBar", "instanceToolBar"}));
    }
};

QUILL_TEST(MainWindowKeysTest)
#include "MainWindowKeysTest.moc"
