/*
 * Draws a project row as checkbox, icon, title and up to two lines of description, and reports
 * clicks on the checkbox. Painting works from left to right, moving the left edge of one rectangle
 * past each part so that the text gets what remains. paint and editorEvent take the checkbox
 * position from the same helper, so the area that reacts is the area that is drawn. The delegate
 * does not change the model itself; a receiver of checkboxClicked has to do that.
 */
#include "ProjectItemDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "ui/framework/ViewItemTextLayout.h"

namespace {
// The model has to supply the title and description as strings and the installed flag as a bool
// under these roles.
constexpr int s_projectTitleRole = Qt::UserRole + 1;
constexpr int s_projectDescriptionRole = Qt::UserRole + 2;
constexpr int s_projectInstalledRole = Qt::UserRole + 3;

const QStyle* projectRowStyle(const QStyleOptionViewItem& option)
{
    // An option without a widget falls back to the application's style.
    return option.widget ? option.widget->style() : QApplication::style();
}
}  // namespace

ProjectItemDelegate::ProjectItemDelegate(QWidget* parent) : QStyledItemDelegate(parent) {}

const ProjectItemDelegate::TitleFonts& ProjectItemDelegate::titleFontsFor(const QFont& font) const
{
    // Fonts and their metrics are rebuilt only when the base font differs from the cached one,
    // since paint asks for them on every row. A 10 point base gives 12 point titles. The returned
    // reference is to the cache, so a later call with another font changes what it refers to.
    if (!m_titleFonts || m_titleFonts->base != font) {
        TitleFonts fonts;
        fonts.base = font;
        fonts.plain = font;
        fonts.plain.setPointSize(font.pointSize() + 2);
        fonts.bold = fonts.plain;
        fonts.bold.setWeight(QFont::Bold);
        fonts.plainHeight = QFontMetrics(fonts.plain).height();
        fonts.boldHeight = QFontMetrics(fonts.bold).height();
        m_titleFonts = fonts;
    }
    return *m_titleFonts;
}

QStyleOptionViewItem ProjectItemDelegate::makeCheckboxStyleOption(const QStyleOptionViewItem& option,
                                                                  const QStyle* style) const
{
    QStyleOptionViewItem checkbox = option;
    // Keeps the style from drawing a focus mark on the checkbox.
    checkbox.state &= ~QStyle::State_HasFocus;
    checkbox.state |= checkbox.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &checkbox, option.widget);
    // Five pixels from the left and centred vertically: in a row at top 100 with height 60, a 16
    // high indicator starts at 100 + 30 - 8 = 122.
    checkbox.rect = QRect(option.rect.left() + 5, option.rect.top() + option.rect.height() / 2 - indicator.height() / 2,
                          indicator.width(), indicator.height());
    return checkbox;
}

void ProjectItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool installed = index.data(s_projectInstalledRole).toBool();
    const bool checked = opt.checkState == Qt::Checked;
    bool faded = !checked;
    const QStyle* style = projectRowStyle(opt);
    QRect rect = opt.rect;

    const bool selected = option.state & QStyle::State_Selected;
    // With Windows styles the highlight is filled here directly; other styles draw their own item
    // panel.
    if (style->objectName().startsWith("windows")) {
        if (selected)
            painter->fillRect(rect, opt.palette.brush(QPalette::Highlight));
    } else {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    }
    if (selected) {
        painter->setPen(opt.palette.brush(QPalette::HighlightedText).color());
        // A selected row is never faded, so its text keeps full contrast with the highlight.
        faded = false;
    }

    const bool hasCheckbox = opt.features & QStyleOptionViewItem::HasCheckIndicator;
    if (hasCheckbox) {
        const QStyleOptionViewItem checkbox = makeCheckboxStyleOption(opt, style);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &checkbox, painter, opt.widget);
        rect.setLeft(checkbox.rect.right());
    }

    // Applies to rows that are installed, unchecked and not selected. Set after the background and
    // checkbox are drawn, so only the icon and text fade; the last restore() undoes it.
    if (faded && installed)
        painter->setOpacity(0.4);

    const int entryHeight = rect.height();
    const QSize iconSize = opt.decorationSize;
    if (opt.icon.isNull()) {
        // Without an icon a square as wide as the row is high is left free, which keeps titles
        // aligned with rows that have a square icon.
        rect.setLeft(rect.left() + entryHeight);
    } else {
        // The same margin is used on all sides: a 48 pixel icon in a 60 high row gets 6, so the
        // text starts 6 + 48 + 6 = 60 further right. With a checkbox everything first shifts by 12
        // / 4 = 3.
        const int margin = (entryHeight - iconSize.height()) / 2;
        if (hasCheckbox)
            rect.translate((entryHeight - iconSize.height()) / 4, 0);
        if (iconSize.width() > 0 && iconSize.height() > 0) {
            const QRect iconRect(rect.left() + margin, rect.top() + margin, iconSize.width(), iconSize.height());
            opt.icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        }
        rect.setLeft(rect.left() + iconSize.width() + 2 * margin);
    }

    QString title = index.data(s_projectTitleRole).toString();
    if (installed)
        title = tr("%1 [installed]").arg(title);
    const TitleFonts& fonts = titleFontsFor(opt.font);
    // Limits the title font to the title; the description is drawn with the painter's earlier
    // font.
    painter->save();
    painter->setFont(checked ? fonts.bold : fonts.plain);
    const int titleHeight = checked ? fonts.boldHeight : fonts.plainHeight;
    painter->drawText(QPointF(rect.left(), rect.top() + titleHeight), title);
    painter->restore();

    // simplified() turns line breaks and runs of spaces into single spaces, so the text wraps only
    // by width.
    const QString text = index.data(s_projectDescriptionRole).toString().simplified();
    QTextLayout layout(text, opt.font);
    const int width = rect.right() - rect.left() + 1;
    qreal height = 0;
    const auto lines = viewItemTextLayout(layout, width, height);
    // The lines as laid out above, each drawn on its own: the text is broken once, not again by the painter.
    QStringList shown{lines.isEmpty() ? QString() : lines.first().second};
    const int lineHeight = opt.fontMetrics.height();
    if (lines.size() >= 2) {
        const int space = rect.bottom() - (rect.top() + titleHeight) + 1;
        // Two lines are shown only if more than two and a half fit below the title. With a line
        // height of 16 the limit is 40: a space of 40 gives one elided line, 41 gives two. The
        // second is elided only when a third line exists.
        if (lineHeight * 2.5 >= space) {
            shown[0] = opt.fontMetrics.elidedText(lines.at(0).second, opt.textElideMode, int(lines.at(0).first));
        } else if (lines.size() >= 3) {
            shown.append(opt.fontMetrics.elidedText(lines.at(1).second, opt.textElideMode, int(lines.at(1).first)));
        } else {
            shown.append(lines.at(1).second);
        }
    }
    // The middle of the space below the title. With top 0, bottom 59 and a title height of 20 it
    // is 20 + 40 / 2 = 40; for 16 high lines, a single line then starts at 32 and a pair at 24.
    const int centre = rect.top() + titleHeight + (rect.bottom() - rect.top() - titleHeight + 1) / 2;
    const int top = shown.size() == 1 ? centre - lineHeight / 2 : centre - lineHeight;
    for (int line = 0; line < shown.size(); ++line)
        painter->drawText(QPointF(rect.left(), top + line * lineHeight + opt.fontMetrics.ascent()), shown.at(line));

    painter->restore();
}

bool ProjectItemDelegate::editorEvent(QEvent* event,
                                      QAbstractItemModel* /*model*/,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    const auto type = event->type();
    // Returning false leaves the event to the view's normal handling, as for other buttons and
    // clicks beside the checkbox.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyleOptionViewItem checkbox = makeCheckboxStyleOption(opt, projectRowStyle(opt));
    const bool hit = checkbox.rect.contains(mouse->position().toPoint());
    // Press and double click on the checkbox are consumed but emit nothing. Only the release does,
    // so one click gives one signal and a double click, with its two releases, gives two.
    if (hit && type == QEvent::MouseButtonRelease)
        emit checkboxClicked(index);
    return hit;
}
