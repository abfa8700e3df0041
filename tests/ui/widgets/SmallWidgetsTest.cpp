#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "TestRegistry.h"
#include "ui/widgets/IconLabel.h"
#include "ui/widgets/ScrollMessageBox.h"

class SmallWidgetsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iconSquare_data()
    {
        QTest::addColumn<QRect>("contents");
        QTest::addColumn<QRect>("square");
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
        QCOMPARE(QColor(image.pixel(20, 10)), QColor(Qt::red));
        QVERIFY(QColor(image.pixel(5, 10)) != QColor(Qt::red));
        QVERIFY(QColor(image.pixel(35, 10)) != QColor(Qt::red));
    }

    void scrollMessageBoxWithoutOption()
    {
        ScrollMessageBox box(nullptr, "Title", "<b>Some</b> text", "plain body");
        QCOMPARE(box.windowTitle(), QString("Title"));
        QCOMPARE(box.size(), QSize(500, 455));
        auto* check = box.findChild<QCheckBox*>("optionCheckBox");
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
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        QCOMPARE(box.exec(), int(QDialog::Accepted));
    }
};

QUILL_TEST(SmallWidgetsTest)
#include "SmallWidgetsTest.moc"
