/*
 * Checks that opening a link stays silent on success and otherwise shows a message box with the
 * address. Each test passes its own opener, whose return value decides the outcome, so no browser
 * is started.
 */
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "TestRegistry.h"
#include "ui/util/LinkOpening.h"

class LinkOpeningTest : public QObject
{
    Q_OBJECT
private slots:
    void openedLinkSaysNothing()
    {
        QWidget window;
        QList<QUrl> opened;
        const QUrl url("https://example.org/wiki");
        QVERIFY(LinkOpening::openOrTell(&window, url, [&](const QUrl& asked) {
            opened << asked;
            return true;
        }));
        QCOMPARE(opened, QList<QUrl>{url});
        QVERIFY(window.findChildren<QMessageBox*>().isEmpty());
    }

    // Without a browser the player learns it, with the address to copy; the box goes once closed.
    void linkWithoutABrowserIsToldWithItsAddress()
    {
        QWidget window;
        const QUrl url("https://example.org/wiki");
        // The call returns with the box still open, so it can be inspected as a child of the
        // window.
        QVERIFY(!LinkOpening::openOrTell(&window, url, [](const QUrl&) { return false; }));
        const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
        QCOMPARE(boxes.size(), 1);
        // Turns null when the box is deleted, which the last check waits for because it may happen
        // only after close() returns.
        QPointer<QMessageBox> box = boxes.first();
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QString("Couldn't open the link"));
        QVERIFY2(box->text().contains("https://example.org/wiki"), qPrintable(box->text()));
        QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
        box->close();
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 2000);
    }
};

QUILL_TEST(LinkOpeningTest)
#include "LinkOpeningTest.moc"
