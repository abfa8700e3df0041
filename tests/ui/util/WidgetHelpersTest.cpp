/*
 * Checks small widget helpers, one per test slot: key sequence input, style hints, file icons,
 * tool tip filtering, item text layout and a message box. A slot with a _data twin runs once for
 * each row of that table, and QFETCH reads the row's columns. The slots build their own objects,
 * but the application's style, font and icon theme belong to the whole process. The slot that
 * switches the theme must therefore set it back.
 */
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTextLayout>

#include "TestRegistry.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ViewItemTextLayout.h"
#include "ui/util/FastFileIconProvider.h"
#include "ui/util/HintOverrideProxyStyle.h"
#include "ui/util/KonamiCode.h"
#include "ui/util/ToolTipFilter.h"

namespace {
// Hands the events straight to input(), with no window or event loop between. Each press is
// followed by its release, so releases must not break a sequence.
void feedKeys(KonamiCode& code, const QList<int>& keys)
{
    for (int key : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        code.input(&press);
        code.input(&release);
    }
}

const QList<int> konamiKeys = {Qt::Key_Up,    Qt::Key_Up,   Qt::Key_Down,  Qt::Key_Down, Qt::Key_Left,
                               Qt::Key_Right, Qt::Key_Left, Qt::Key_Right, Qt::Key_B,    Qt::Key_A};
}  // namespace

class WidgetHelpersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void konamiCode()
    {
        KonamiCode code;
        QSignalSpy triggered(&code, &KonamiCode::triggered);
        feedKeys(code, konamiKeys);
        QCOMPARE(triggered.count(), 1);
        // The same object is fed again, which shows that a match leaves it ready for a new
        // sequence.
        feedKeys(code, konamiKeys);
        QCOMPARE(triggered.count(), 2);
        // A third Up resets the sequence and is not taken as its first key.
        feedKeys(code, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                        Qt::Key_Left, Qt::Key_Right, Qt::Key_B, Qt::Key_A});
        QCOMPARE(triggered.count(), 2);
        QEvent other(QEvent::FocusIn);
        // An event that is no key may come in the middle: five keys, a focus event and the other
        // five still count as one sequence, the third match.
        feedKeys(code, konamiKeys.mid(0, 5));
        code.input(&other);
        feedKeys(code, konamiKeys.mid(5));
        QCOMPARE(triggered.count(), 3);
    }

    void proxyStyleHints()
    {
        QStyle* base = QStyleFactory::create("Fusion");
        // Set before the proxy is built, since the proxy is expected to report the name of its
        // base.
        base->setObjectName("fusion");
        HintOverrideProxyStyle style(base);
        QCOMPARE(style.objectName(), QString("fusion"));
        QCOMPARE(style.styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick), 0);
        QCOMPARE(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons), 5);
        QCOMPARE(style.styleHint(QStyle::SH_Slider_PageSetButtons), 2);
        // A hint the proxy leaves alone is compared with the base's own answer, not with a
        // constant.
        QCOMPARE(style.styleHint(QStyle::SH_DialogButtonLayout), base->styleHint(QStyle::SH_DialogButtonLayout));
    }

    void fileIconsAreTheStylesAndMadeOnce_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("kind");
        QTest::newRow("file") << false << false << int(QStyle::SP_FileIcon);
        QTest::newRow("folder") << true << false << int(QStyle::SP_DirIcon);
        QTest::newRow("link to a file") << false << true << int(QStyle::SP_FileLinkIcon);
        QTest::newRow("link to a folder") << true << true << int(QStyle::SP_DirLinkIcon);
    }

    // A file tree asks for an icon per entry: the style's icon for the entry's kind, never read again for
    // another entry or another tree while the style and the icon theme stay.
    void fileIconsAreTheStylesAndMadeOnce()
    {
        QFETCH(bool, folder);
        QFETCH(bool, link);
        QFETCH(int, kind);
        const QImage expected = QApplication::style()->standardIcon(QStyle::StandardPixmap(kind)).pixmap(16).toImage();
        const FastFileIconProvider first;
        const FastFileIconProvider second;
        const QIcon icon = first.icon(folder, link);
        QCOMPARE(icon.pixmap(16).toImage(), expected);
        // Equal pixels would not prove sharing. Copies of one QIcon have the same cache key, while
        // icons made separately get different ones.
        QCOMPARE(first.icon(folder, link).cacheKey(), icon.cacheKey());
        QCOMPARE(second.icon(folder, link).cacheKey(), icon.cacheKey());

        const QString theme = QIcon::themeName();
        QIcon::setThemeName(theme + "-switched");
        const FastFileIconProvider switched;
        const qint64 afterSwitch = switched.icon(folder, link).cacheKey();
        // Restored before the check: a failing QVERIFY returns at once and would leave the
        // switched name to later slots.
        QIcon::setThemeName(theme);
        QVERIFY(afterSwitch != icon.cacheKey());
    }

    void toolTipFilterSwallowsOnlyToolTips()
    {
        ToolTipFilter toolTipFilter;
        // eventFilter() is public in QObject, so calling through the base works whatever access
        // the override has.
        QObject& filter = toolTipFilter;
        QObject target;
        QHelpEvent toolTip(QEvent::ToolTip, QPoint(), QPoint());
        QEvent other(QEvent::Enter);
        QVERIFY(filter.eventFilter(&target, &toolTip));
        QVERIFY(!filter.eventFilter(&target, &other));
    }

    void textLayoutLines()
    {
        QTextLayout empty(QString(), QApplication::font());
        // Any value but 0 will do: it shows that the height is written for an empty text too.
        qreal height = 42;
        QVERIFY(viewItemTextLayout(empty, 100, height).isEmpty());
        QCOMPARE(height, 0.0);

        QTextLayout layout("alpha beta gamma delta epsilon zeta eta theta", QApplication::font());
        const auto lines = viewItemTextLayout(layout, 60, height);
        QVERIFY(lines.size() > 1);
        QString joined;
        for (const auto& line : lines) {
            // Each entry pairs a line's width with its text. Only a line without a space inside,
            // which has no gap to wrap at, may be wider than 60.
            QVERIFY(line.first <= 60 || !line.second.trimmed().contains(' '));
            joined += line.second;
        }
        QCOMPARE(joined, layout.text());
        QVERIFY(height > 0);
    }

    void selectableMessageBox()
    {
        QWidget parent;
        auto* check = new QCheckBox("Remember");
        QMessageBox* box =
            CustomMessageBox::selectable(&parent, "Title", "Some <a href='https://x'>text</a>", QMessageBox::Warning,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, check);
        // Being a child of the parent, the box is deleted with it when the slot ends.
        QCOMPARE(box->parent(), &parent);
        QVERIFY(!box->isVisible());
        QCOMPARE(box->windowTitle(), QString("Title"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        QCOMPARE(box->checkBox(), check);
        QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(box->textInteractionFlags().testFlag(Qt::LinksAccessibleByKeyboard));
    }
};

QUILL_TEST(WidgetHelpersTest)
#include "WidgetHelpersTest.moc"
