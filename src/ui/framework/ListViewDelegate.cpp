/*
 * Draws, measures and renames the tiles of an instance list. paint, sizeHint and helpEvent share
 * one layout routine, one wrap option and, for a tile 100 wide, one line width, so the space
 * reserved, the lines drawn and the choice to show the full name in a tooltip agree. A rename runs
 * from createEditor through setEditorData to the editor's editingDone signal, whose slot has the
 * view call setModelData and then close the editor. Measured heights are kept between calls in a
 * cache.
 */
#include "ListViewDelegate.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <QtMath>

#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "ui/framework/NoReturnTextEdit.h"

namespace {
// Height of the icon area at the top of a tile, and where the name's background starts.
constexpr int iconAreaHeight = 48;
constexpr int textAreaTop = 53;
constexpr int badgeSize = 24;

int focusMargin(const QStyleOptionViewItem& option)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget);
}

// A name longer than this many lines is cut, its last line elided; the tooltip shows it whole.
constexpr int maxNameLines = 3;

// Lays the text out in at most `maxLines` lines; true when the text needed more.
bool viewItemTextLayout(QTextLayout& layout, int lineWidth, qreal& height, qreal& widthUsed, int maxLines)
{
    height = 0;
    widthUsed = 0;
    bool cut = false;
    layout.beginLayout();
    while (true) {
        // Tested before another line is made, so the line count cannot pass the limit. With lines
        // ending at 15, 30 and 45, a text of 45 characters is complete and one of 50 is cut.
        if (layout.lineCount() == maxLines) {
            const QTextLine last = layout.lineAt(maxLines - 1);
            cut = last.textStart() + last.textLength() < layout.text().size();
            break;
        }
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widthUsed = std::max(widthUsed, line.naturalTextWidth());
        // An empty line uses up no text, so another round would not get further.
        if (line.textLength() == 0)
            break;
    }
    layout.endLayout();
    return cut;
}

QTextOption nameTextOption()
{
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return textOption;
}

void drawSelectionRect(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect)
{
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(rect, option.palette.brush(QPalette::Highlight));
    } else {
        QColor background = option.palette.color(QPalette::Window);
        background.setAlpha(160);
        painter->fillRect(rect, QBrush(background));
    }
}

void drawBadges(QPainter* painter,
                const QStyleOptionViewItem& option,
                const BaseInstance* instance,
                QIcon::Mode mode,
                QIcon::State state)
{
    QStringList badges;
    // Running takes the place of the crashed or broken badge, so a tile has at most two badges.
    if (instance->isRunning())
        badges << "status-running";
    else if (instance->hasCrashed() || instance->hasVersionBroken())
        badges << "status-bad";
    if (instance->hasUpdateAvailable())
        badges << "checkupdate";
    if (badges.isEmpty())
        return;

    const int tileWidth = option.rect.width();
    // With one pixel between them, n badges need 25n - 1 pixels: a tile 100 wide takes 101 / 25 =
    // 4. A very narrow tile still gets one per row.
    const int perRow = std::max(1, (tileWidth + 1) / (badgeSize + 1));
    const int rows = int(std::ceil(double(badges.size()) / perRow));
    // Badge positions are relative to the tile. The shift is undone at the end, because the
    // progress overlay painted next uses the tile's absolute rectangle.
    painter->translate(option.rect.topLeft());
    int next = 0;
    for (int row = 0; row < rows && next < badges.size(); ++row) {
        const int top = badgeSize * row + std::max(1, row) - 1;
        for (int column = 0; column < perRow && next < badges.size(); ++column, ++next) {
            // Filled from the right: in a tile 100 wide the first badge starts at 76 and the
            // second at 52.
            const int left = column == 0 ? tileWidth - badgeSize : tileWidth - 2 * badgeSize - 23 * (column - 1);
            QIcon::fromTheme(badges.at(next))
                .paint(painter, QRect(left, top, badgeSize, badgeSize), Qt::AlignCenter, mode, state);
        }
    }
    painter->translate(-option.rect.topLeft());
}

void drawProgressOverlay(QPainter* painter, const QStyleOptionViewItem& option, int value, int maximum)
{
    // Missing roles read as 0, so a model without progress gets no pie; neither does a finished
    // one.
    if (maximum == 0 || value == maximum)
        return;
    painter->save();
    QColor color = option.palette.color(QPalette::Dark);
    color.setAlphaF(0.7);
    painter->setBrush(color);
    painter->setPen(QPen(QBrush(), 0));
    const double fraction = double(value) / double(maximum);
    // Angles are in sixteenths of a degree from three o'clock, so the pie starts at the top, and a
    // negative span runs clockwise: 25 of 100 gives -1440, the upper right quarter. The done share
    // is covered, not the rest.
    painter->drawPie(option.rect, 90 * 16, int(fraction * 360 * -16));
    painter->restore();
}
}  // namespace

ListViewDelegate::ListViewDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ListViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->save();
    painter->setClipRect(opt.rect);

    const QString text = index.data(Qt::DisplayRole).toString();
    const Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop;
    // The extra pixel on each side is also part of the numbers in sizeHint and helpEvent, which
    // have to follow if it changes.
    const int textMargin = focusMargin(opt) + 1;
    QRect textRect = opt.rect;
    textRect.setTop(opt.rect.top() + textAreaTop + textMargin);
    textRect.setLeft(opt.rect.left() + textMargin);
    textRect.setRight(opt.rect.right() - textMargin);

    QRect background = opt.rect;
    background.setTop(opt.rect.top() + textAreaTop);
    drawSelectionRect(painter, opt, background);

    QIcon::Mode mode = QIcon::Normal;
    if (!(opt.state & QStyle::State_Enabled))
        mode = QIcon::Disabled;
    else if (opt.state & QStyle::State_Selected)
        mode = QIcon::Selected;
    const QIcon::State state = (opt.state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
    // A square in the middle of the icon area: an engine that fills what it is given (scalable icons do)
    // would otherwise stretch the icon to the tile's width.
    QRect iconArea = opt.rect;
    iconArea.setHeight(iconAreaHeight);
    const int side = std::min(iconArea.width(), iconAreaHeight);
    const QRect iconRect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, QSize(side, side), iconArea);
    opt.icon.paint(painter, iconRect, Qt::AlignCenter, mode, state);

    QPalette::ColorGroup group = QPalette::Inactive;
    if (!(opt.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (opt.state & QStyle::State_Active)
        group = QPalette::Active;
    painter->setPen(
        opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));

    QTextOption textOption = nameTextOption();
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, alignment));
    QTextLayout layout(text, opt.font);
    layout.setTextOption(textOption);
    qreal height = 0;
    qreal widthUsed = 0;
    const bool cut = viewItemTextLayout(layout, textRect.width(), height, widthUsed, maxNameLines);
    const QRect block = QStyle::alignedRect(opt.direction, alignment, QSize(textRect.width(), int(height)), textRect);
    if (!cut) {
        layout.draw(painter, block.topLeft());
    } else {
        const int lastLine = layout.lineCount() - 1;
        for (int i = 0; i < lastLine; ++i)
            layout.lineAt(i).draw(painter, block.topLeft());
        const QTextLine last = layout.lineAt(lastLine);
        // Takes everything from the start of the last line, not that line alone, so the text is
        // too long for the width and gets its ellipsis. simplified turns line breaks into spaces,
        // as this is drawn as one line.
        const QString rest = QFontMetrics(opt.font).elidedText(text.mid(last.textStart()).simplified(), Qt::ElideRight,
                                                               textRect.width());
        // The layout brought its own font, but drawText uses the painter's.
        painter->setFont(opt.font);
        painter->drawText(QRectF(block.left(), block.top() + last.y(), textRect.width(), last.height()),
                          int(QStyle::visualAlignment(opt.direction, alignment)), rest);
    }

    // The role carries an untyped pointer, so the cast holds only if the model stored a
    // BaseInstance pointer there. Null or a missing role means no badges.
    if (const auto* instance =
            static_cast<const BaseInstance*>(index.data(InstanceList::InstanceObjectRole).value<void*>()))
        drawBadges(painter, opt, instance, mode, state);
    // Comes last, so the pie darkens icon, name and badges alike.
    drawProgressOverlay(painter, opt, index.data(ProgressValueRole).toInt(), index.data(ProgressMaximumRole).toInt());
    painter->restore();
}

QSize ListViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only the font and the text decide the size, so no other role is read.
    QFont font = option.font;
    // Resolved against the view's font, as initStyleOption does for paint, so the name is measured
    // in the font it is drawn in.
    if (const QVariant value = index.data(Qt::FontRole); value.isValid())
        font = qvariant_cast<QFont>(value).resolve(option.font);
    const int margin = focusMargin(option);
    // 98 is the tile width of 100 less paint's extra pixel on each side. In the height, 55 is the
    // 53 above the name's background plus two such pixels. With a focus margin of 2 the line is 94
    // wide, and a text 45 high gives 45 + 4 + 55 = 104.
    const int height = textHeight(index.data(Qt::DisplayRole).toString(), font, 98 - 2 * margin);
    return QSize(100, height + 2 * margin + 55);
}

int ListViewDelegate::textHeight(const QString& text, const QFont& font, int lineWidth) const
{
    // Every layout asks again for every tile; laying the same text out in the same font gives the same height.
    if (m_measuredWidth != lineWidth || m_measuredFont != font || m_textHeights.size() >= maxMeasuredTexts) {
        m_textHeights.clear();
        m_measuredFont = font;
        m_measuredWidth = lineWidth;
    }
    if (const auto found = m_textHeights.constFind(text); found != m_textHeights.cend())
        return *found;
    QTextLayout layout(text, font);
    layout.setTextOption(nameTextOption());
    qreal height = 0;
    qreal widthUsed = 0;
    viewItemTextLayout(layout, lineWidth, height, widthUsed, maxNameLines);
    const int result = int(std::ceil(height));
    m_textHeights.insert(text, result);
    return result;
}

bool ListViewDelegate::helpEvent(QHelpEvent* event,
                                 QAbstractItemView* view,
                                 const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QString name = index.data(Qt::DisplayRole).toString();
        QTextLayout layout(name, option.font);
        layout.setTextOption(nameTextOption());
        qreal height = 0;
        qreal widthUsed = 0;
        // Laid out again at the width sizeHint assumes. A name that fits falls through to the
        // default handling, which shows the model's own tooltip.
        if (viewItemTextLayout(layout, 98 - 2 * focusMargin(option), height, widthUsed, maxNameLines)) {
            const QString own = index.data(Qt::ToolTipRole).toString();
            QToolTip::showText(event->globalPos(), own.isEmpty() ? name : name + '\n' + own, view->viewport(),
                               option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QWidget* ListViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new NoReturnTextEdit(parent);
    editor->setTextInteractionFlags(Qt::TextEditorInteraction);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(editor, &NoReturnTextEdit::editingDone, this, &ListViewDelegate::editingDone);
    return editor;
}

void ListViewDelegate::updateEditorGeometry(QWidget* editor,
                                            const QStyleOptionViewItem& option,
                                            const QModelIndex&) const
{
    QRect rect = option.rect;
    rect.setTop(rect.top() + textAreaTop);
    editor->setGeometry(rect);
}

void ListViewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* textEdit = qobject_cast<QTextEdit*>(editor);
    if (!textEdit)
        return;
    textEdit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    textEdit->append(index.data(Qt::EditRole).toString());
    textEdit->selectAll();
    // Otherwise undo could take back the filling and leave an empty editor.
    textEdit->document()->clearUndoRedoStacks();
}

QString ListViewDelegate::cleanName(QString text)
{
    // Line breaks become spaces before the trim, so an input of nothing but breaks ends up empty
    // and setModelData drops it. " My\nPack " gives "My Pack".
    return text.replace('\n', ' ').trimmed().left(maxNameLength);
}

void ListViewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* textEdit = qobject_cast<QTextEdit*>(editor);
    if (!textEdit)
        return;
    const QString after = cleanName(textEdit->toPlainText());
    if (after.isEmpty())
        return;
    const QString before = model->data(index, Qt::DisplayRole).toString();
    // Emitted before the write, so a directly connected listener still finds the old name in the
    // model. It is also emitted when both names are equal.
    emit textChanged(before, after);
    model->setData(index, after, Qt::EditRole);
}

bool ListViewDelegate::eventFilter(QObject* object, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // The type is tested first, since only key events may be cast to QKeyEvent. The base class
    // would take Tab as a commit and move on to the next item.
    if (key && qobject_cast<NoReturnTextEdit*>(object) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}

void ListViewDelegate::editingDone()
{
    auto* editor = qobject_cast<NoReturnTextEdit*>(sender());
    if (!editor)
        return;
    // commitData has the view call setModelData, so it must come before closeEditor, which ends
    // the editor the text is read from. NoHint opens no other item.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
