/*
 * Paints single rows of ProjectItemDelegate into an image and reads pixels back, so fading, title
 * mark and icon position are checked without a view. Each test builds a model from projectRow and
 * passes its index with a hand-made rowOption to paintRow, or to editorEvent for mouse clicks. The
 * option's rectangle starts at the origin and has the size of the image, so delegate coordinates
 * are pixel coordinates. Checkbox sizes depend on the style and are therefore asked from the
 * delegate.
 */
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <optional>

#include "TestRegistry.h"
#include "ui/framework/ProjectItemDelegate.h"

namespace {
// With the 48 pixel icon this leaves 10 pixels of free height, 5 above and 5 below; the expected
// positions are derived from that.
constexpr int s_rowHeight = 58;
constexpr int s_rowWidth = 400;

// One project row: a solid red icon, a title, a description and the installed and chosen marks.
QStandardItem* projectRow(bool installed, std::optional<Qt::CheckState> check)
{
    QPixmap red(48, 48);
    red.fill(Qt::red);
    auto* item = new QStandardItem;
    item->setData(QIcon(red), Qt::DecorationRole);
    // Without a value the role stays unset, which is how a row without a checkbox is made;
    // Qt::Unchecked gives a row with an empty one.
    if (check)
        item->setData(int(*check), Qt::CheckStateRole);
    // Title, description and installed flag sit in three consecutive roles that must match those
    // the delegate reads.
    item->setData("Sodium", Qt::UserRole + 1);
    item->setData("Fast rendering", Qt::UserRole + 2);
    item->setData(installed, Qt::UserRole + 3);
    // The caller must put the item into a model, which then owns it.
    return item;
}

// Fills in by hand what a view would normally set before painting.
QStyleOptionViewItem rowOption(bool selected = false)
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, s_rowWidth, s_rowHeight);
    option.decorationSize = QSize(48, 48);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    option.palette = QApplication::palette();
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    return option;
}

QImage paintRow(ProjectItemDelegate& delegate, const QModelIndex& index, const QStyleOptionViewItem& option)
{
    QImage image(s_rowWidth, s_rowHeight, QImage::Format_ARGB32);
    // A new image has undefined content, and the pixel tests rely on white wherever nothing was
    // painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

// The first column of the middle line that is drawn red (the icon), or -1.
int iconLeft(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, s_rowHeight / 2);
        // The limits also accept a faded icon: 40 % red over white is about (255, 153, 153). White
        // itself fails on green and blue.
        if (pixel.red() > 200 && pixel.green() < 200 && pixel.blue() < 200)
            return x;
    }
    return -1;
}
}  // namespace

class ProjectItemDelegateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installedRowsFadeUnlessChosenOrSelected_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("check");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("faded");
        // The only faded case: installed, not checked and not selected. Each of the other rows
        // changes one of these three.
        QTest::newRow("installed, not chosen") << true << int(Qt::Unchecked) << false << true;
        QTest::newRow("installed, chosen") << true << int(Qt::Checked) << false << false;
        QTest::newRow("installed, selected") << true << int(Qt::Unchecked) << true << false;
        QTest::newRow("not installed") << false << int(Qt::Unchecked) << false << false;
    }
    void installedRowsFadeUnlessChosenOrSelected()
    {
        QFETCH(bool, installed);
        QFETCH(int, check);
        QFETCH(bool, selected);
        QFETCH(bool, faded);
        QStandardItemModel model;
        model.appendRow(projectRow(installed, Qt::CheckState(check)));
        ProjectItemDelegate delegate(nullptr);
        const QImage image = paintRow(delegate, model.index(0, 0), rowOption(selected));
        const int left = iconLeft(image);
        // Without this check a missing icon, -1, would make the sample below read column 19.
        QVERIFY(left >= 0);
        // 20 pixels in from the left edge is well inside the 48 pixel icon, away from blended
        // borders.
        const QColor pixel = image.pixelColor(left + 20, s_rowHeight / 2);
        if (faded) {
            // 40 % red over the white or the background of the entry.
            QVERIFY2(pixel.green() > 100, qPrintable(pixel.name()));
        } else {
            QCOMPARE(pixel, QColor(Qt::red));
        }
    }

    void installedTitleIsMarked()
    {
        QStandardItemModel model;
        // Both rows are checked, so the installed one is not faded and its text stays dark enough
        // to count as ink. The rows differ only in the mark.
        model.appendRow(projectRow(false, Qt::Checked));
        model.appendRow(projectRow(true, Qt::Checked));
        ProjectItemDelegate delegate(nullptr);
        // The rightmost inked column of the title band.
        const auto titleEnd = [&](int row) {
            const QImage image = paintRow(delegate, model.index(row, 0), rowOption());
            int end = -1;
            for (int y = 0; y < 20; ++y)
                for (int x = 80; x < image.width(); ++x)
                    if (image.pixelColor(x, y).lightness() < 128)
                        end = std::max(end, x);
            return end;
        };
        const QFontMetrics bold = [] {
            QFont font = QApplication::font();
            font.setWeight(QFont::Bold);
            // Has to match the title font of the delegate, bold and 2 points larger, or the width
            // of the mark comes out wrong.
            font.setPointSize(font.pointSize() + 2);
            return QFontMetrics(font);
        }();
        // Rules out -1, the value for no ink at all, which would make the difference below
        // meaningless.
        QVERIFY(titleEnd(0) > 0);
        // The 4 pixels are slack, because the last inked column and the text advance do not
        // coincide exactly.
        QVERIFY(titleEnd(1) - titleEnd(0) >= bold.horizontalAdvance(" [installed]") - 4);
    }

    void checkboxMovesTheIconByAQuarterOfTheFreeHeight()
    {
        QStandardItemModel model;
        model.appendRow(projectRow(false, std::nullopt));
        model.appendRow(projectRow(false, Qt::Unchecked));
        ProjectItemDelegate delegate(nullptr);
        const QStyleOptionViewItem option = rowOption();
        // Without a checkbox the icon is as far from the left edge as from the top: (58 - 48) / 2
        // = 5.
        QCOMPARE(iconLeft(paintRow(delegate, model.index(0, 0), option)), (s_rowHeight - 48) / 2);

        const QStyleOptionViewItem checkbox = [&] {
            QStyleOptionViewItem opt = option;
            opt.checkState = Qt::Unchecked;
            // Set by hand because this option was not initialised from the model index.
            opt.features |= QStyleOptionViewItem::HasCheckIndicator;
            return delegate.makeCheckboxStyleOption(opt, QApplication::style());
        }();
        QCOMPARE(checkbox.rect.left(), 5);
        // Centred on the row: a box 13 pixels high would start at 29 - 6 = 23.
        QCOMPARE(checkbox.rect.top(), s_rowHeight / 2 - checkbox.rect.height() / 2);
        // Integer division makes the gap 10 / 4 + 10 / 2 = 2 + 5 = 7. For a box 13 pixels wide,
        // right() is 5 + 13 - 1 = 17, so the icon would start at column 24.
        QCOMPARE(iconLeft(paintRow(delegate, model.index(1, 0), option)),
                 checkbox.rect.right() + (s_rowHeight - 48) / 4 + (s_rowHeight - 48) / 2);
    }

    void onlyALeftReleaseOnTheCheckboxEmits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("onCheckbox");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<int>("emitted");
        // Press and double click are consumed without a signal, so one click reports once, on
        // release, and the view does not act on the rest.
        QTest::newRow("left press") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton) << true << true << 0;
        QTest::newRow("left release") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << true << true << 1;
        QTest::newRow("double click") << int(QEvent::MouseButtonDblClick) << int(Qt::LeftButton) << true << true << 0;
        QTest::newRow("right release") << int(QEvent::MouseButtonRelease) << int(Qt::RightButton) << true << false << 0;
        QTest::newRow("beside it") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << false << false << 0;
    }
    void onlyALeftReleaseOnTheCheckboxEmits()
    {
        QFETCH(int, type);
        QFETCH(int, button);
        QFETCH(bool, onCheckbox);
        QFETCH(bool, consumed);
        QFETCH(int, emitted);
        QStandardItemModel model;
        model.appendRow(projectRow(false, Qt::Unchecked));
        ProjectItemDelegate delegate(nullptr);
        QSignalSpy clicked(&delegate, &ProjectItemDelegate::checkboxClicked);
        // The checkbox starts at x = 5, so 9 is 4 pixels inside it, while 200 is far to its right.
        // Both points are on the middle line.
        const QPointF position = onCheckbox ? QPointF(5 + 4, s_rowHeight / 2) : QPointF(200, s_rowHeight / 2);
        QMouseEvent event(QEvent::Type(type), position, position, Qt::MouseButton(button), Qt::MouseButton(button),
                          Qt::NoModifier);
        const int before = model.index(0, 0).data(Qt::CheckStateRole).toInt();
        QCOMPARE(delegate.editorEvent(&event, &model, rowOption(), model.index(0, 0)), consumed);
        QCOMPARE(clicked.size(), emitted);
        // Guarded because first() must not be called on an empty list.
        if (emitted)
            QCOMPARE(clicked.first().first().toModelIndex(), model.index(0, 0));
        // The delegate only reports the click; the check state in the model stays as it was, and
        // changing it is left to whoever receives the signal.
        QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), before);
    }
};

QUILL_TEST(ProjectItemDelegateTest)
#include "ProjectItemDelegateTest.moc"
