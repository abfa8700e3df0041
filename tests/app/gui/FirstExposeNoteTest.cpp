#include <QTest>
#include <QWidget>
#include <QWindow>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "app/gui/FirstExposeNote.h"

namespace {
// A window that tells whether the line was there when it first painted.
class PaintProbe final : public QWidget
{
public:
    PaintProbe(const LogCapture& log, const QString& line) : m_log(log), m_line(line) {}
    int paints = 0;
    bool notedBeforeFirstPaint = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (paints++ == 0)
            notedBeforeFirstPaint = m_log.contains(m_line);
    }

private:
    const LogCapture& m_log;
    const QString m_line;
};
}  // namespace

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

    // The line comes once the window has painted for its first expose, not as the expose arrives.
    void notesAfterTheFirstPaint()
    {
        const QString line = "<> Widget exposed.";
        LogCapture log(true);
        PaintProbe window(log, line);
        window.resize(200, 100);
        window.winId();
        FirstExposeNote::watch(window.windowHandle(), line);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), 5000);
        QVERIFY(window.paints > 0);
        QVERIFY(!window.notedBeforeFirstPaint);
    }
};

QUILL_TEST(FirstExposeNoteTest)
#include "FirstExposeNoteTest.moc"
