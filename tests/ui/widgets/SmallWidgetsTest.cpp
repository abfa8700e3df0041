/*
 * Checks three small widgets: the square an icon is painted in, a tool button that wraps long
 * names, and a message box with a scrolling body and an optional check box. The icon square is
 * tested first as plain arithmetic and then in painted pixels. The parts of the other two are
 * reached through findChild(), for the box by object name, so renaming those children breaks the
 * tests.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "TestRegistry.h"
#include "ui/widgets/IconLabel.h"
#include "ui/widgets/LabeledToolButton.h"
#include "ui/widgets/ScrollMessageBox.h"

class SmallWidgetsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iconSquare_data()
    {
        QTest::addColumn<QRect>("contents");
        QTest::addColumn<QRect>("square");
        // The side is the shorter edge, here 20, and the rest is split evenly: (40 - 20) / 2 puts
        // the square at x 10. For a height of 41 the rest is 21, and its half is rounded down to
        // 10.
        QTest::newRow("wide") << QRect(0, 0, 40, 20) << QRect(10, 0, 20, 20);
        QTest::newRow("tall, odd difference") << QRect(0, 0, 20, 41) << QRect(0, 10, 20, 20);
        QTest::newRow("square") << QRect(3, 4, 16, 16) << QRect(3, 4, 16, 16);
    }
    void iconSquare()
    {
        QFETCH(QRect, contents);
        QFETCH(QRect, square);
        QCOMPARE(IconLabel::iconSquare(contents), square);
    }

    void iconLabelPaintsCentredSquare()
    {
        QPixmap red(8, 8);
        red.fill(Qt::red);
        IconLabel label(nullptr, QIcon(red), QSize(32, 32));
        QCOMPARE(label.sizeHint(), QSize(32, 32));
        QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        label.resize(40, 20);
        QImage image = label.grab().toImage();
        // In a label of 40 x 20 the square covers x 10 to 29, so 20 lies inside it while 5 and 35
        // lie in the empty strips.
        QCOMPARE(QColor(image.pixel(20, 10)), QColor(Qt::red));
        QVERIFY(QColor(image.pixel(5, 10)) != QColor(Qt::red));
        QVERIFY(QColor(image.pixel(35, 10)) != QColor(Qt::red));
    }

    void labeledButtonKeepsItsWidthForLongNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("elided");
        QTest::newRow("one long word") << QString(48, 'W') << false;
        QTest::newRow("many words") << QString("A rather long instance name that goes on ").repeated(3) << false;
        QTest::newRow("more than six lines") << QString(400, 'W') << true;
    }
    // A long instance name wraps inside the button, inside words too, and never widens the side tool bar.
    void labeledButtonKeepsItsWidthForLongNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, elided);
        LabeledToolButton button;
        button.setText(name);
        QCOMPARE(button.text(), name);
        QVERIFY(QFontMetrics(button.font()).horizontalAdvance(name) > 400);
        // A button with only a wide picture gives the width that a name must not exceed, so no
        // pixel count is fixed here.
        LabeledToolButton picture;
        QPixmap wide(320, 80);
        wide.fill(Qt::red);
        picture.setIcon(QIcon(wide));
        QVERIFY2(button.sizeHint().width() <= picture.sizeHint().width(),
                 qPrintable(QString::number(button.sizeHint().width())));
        const QString shown = button.findChild<QLabel*>()->text();
        // Five line breaks make six lines, the most that are shown; a name that needs more ends in
        // an ellipsis.
        QVERIFY(shown.count('\n') <= 5);
        QCOMPARE(shown.endsWith(QChar(0x2026)), elided);
    }

    void scrollMessageBoxWithoutOption()
    {
        ScrollMessageBox box(nullptr, "Title", "<b>Some</b> text", "plain body");
        QCOMPARE(box.windowTitle(), QString("Title"));
        QCOMPARE(box.size(), QSize(500, 455));
        auto* check = box.findChild<QCheckBox*>("optionCheckBox");
        // The box is never shown, so isVisible() would be false for any child. isHidden() tells
        // whether this one was hidden on purpose.
        QVERIFY(check->isHidden());
        QVERIFY(!box.isOptionChecked());
        QCOMPARE(box.findChild<QTextBrowser*>("textBrowser")->toPlainText(), QString("plain body"));
        auto* buttons = box.findChild<QDialogButtonBox*>("buttonBox");
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("OK"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
    }

    void scrollMessageBoxOption()
    {
        ScrollMessageBox box(nullptr, "Title", "text", "<ul><li>one</li></ul>", "Don't ask again");
        auto* check = box.findChild<QCheckBox*>("optionCheckBox");
        QVERIFY(!check->isHidden());
        QCOMPARE(check->text(), QString("Don't ask again"));
        QVERIFY(!box.isOptionChecked());
        check->setChecked(true);
        QVERIFY(box.isOptionChecked());
        QCOMPARE(box.findChild<QTextBrowser*>("textBrowser")->toPlainText().trimmed(), QString("one"));

        auto* buttons = box.findChild<QDialogButtonBox*>("buttonBox");
        // exec() does not return until the box is closed, so the click is queued beforehand and
        // delivered by the event loop that exec() runs.
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        QCOMPARE(box.exec(), int(QDialog::Accepted));
    }
};

QUILL_TEST(SmallWidgetsTest)
#include "SmallWidgetsTest.moc"
