#include <QTest>
#include <QWindow>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "app/gui/FirstExposeNote.h"

class FirstExposeNoteTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The line comes once, at the first expose, whether the note watched before the window was shown or after it
    // was exposed; hiding and showing again adds none.
    void notesTheFirstExposeOnce_data()
    {
        QTest::addColumn<bool>("watchAfterExpose");
        QTest::newRow("watched before the show") << false;
        QTest::newRow("watched once exposed") << true;
    }
    void notesTheFirstExposeOnce()
    {
        QFETCH(bool, watchAfterExpose);
        const QString line = "<> Window exposed.";
        LogCapture log(true);
        QWindow window;
        window.resize(200, 100);
        if (!watchAfterExpose) {
            window.create();
            FirstExposeNote::watch(&window, line);
            QVERIFY(!log.contains(line));
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 5000));
        if (watchAfterExpose)
            FirstExposeNote::watch(&window, line);
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 5000));
        QCoreApplication::processEvents();
        QCOMPARE(log.lines().count(line), 1);
    }
};

QUILL_TEST(FirstExposeNoteTest)
#include "FirstExposeNoteTest.moc"
