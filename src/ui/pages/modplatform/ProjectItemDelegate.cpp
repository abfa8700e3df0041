/*
 * Draws a project row as check box, icon, enlarged title and up to two lines of description, and
 * turns left clicks on the check box into checkboxClicked(). Painting and click handling both take
 * the box's rectangle from makeCheckboxStyleOption(), so the area drawn and the area that reacts
 * agree. The check state is not written to the model here; that is left to whoever receives the
 * signal.
 */
#include "ProjectItemDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "ui/util/ViewItemTextLayout.h"

namespace {
// The model has to serve the title, description and installed flag under these same role numbers.
constexpr int s_titleRole = Qt::UserRole + 1;
constexpr int s_descriptionRole = Qt::UserRole + 2;
constexpr int s_installedRole = Qt::UserRole + 3;

const QStyle* styleOfOption(const QStyleOptionViewItem& option)
{
    // An option without a widget falls back to the application's style.
    return option.widget ? option.widget->style() : QApplication::style();
}
}  // namespace

ProjectItemDelegate::ProjectItemDelegate(QWidget* parent) : QStyledItemDelegate(parent) {}

QStyleOptionViewItem ProjectItemDelegate::makeCheckboxStyleOption(const QStyleOptionViewItem& option,
                                                                  const QStyle* style) const
{
    QStyleOptionViewItem checkbox = option;
    checkbox.state &= ~QStyle::State_HasFocus;
    checkbox.state |= checkbox.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &checkbox, option.widget);
    // The box sits 5 pixels in and is centred vertically: in a row 60 high with top 0, an
    // indicator 20 high starts at 30 - 10 = 20.
    checkbox.rect = QRect(option.rect.left() + 5, option.rect.top() + option.rect.height() / 2 - indicator.height() / 2,
                          indicator.width(), indicator.height());
    return checkbox;
}

void ProjectItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool installed = index.data(s_installedRole).toBool();
    const bool checked = opt.checkState == Qt::Checked;
    // Together with the checks below, this dims installed projects that are neither checked nor
    // selected.
    bool faded = !checked;
    const QStyle* style = styleOfOption(opt);
    QRect rect = opt.rect;

    const bool selected = option.state & QStyle::State_Selected;
    if (style->objectName().startsWith("windows")) {
        if (selected)
            painter->fillRect(rect, opt.palette.brush(QPalette::Highlight));
    } else {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    }
    if (selected) {
        painter->setPen(opt.palette.brush(QPalette::HighlightedText).color());
        faded = false;
    }

    const bool hasCheckbox = opt.features & QStyleOptionViewItem::HasCheckIndicator;
    if (hasCheckbox) {
        const QStyleOptionViewItem checkbox = makeCheckboxStyleOption(opt, style);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &checkbox, painter, opt.widget);
        // From here on rect is the space still free, shrinking from the left.
        rect.setLeft(checkbox.rect.right());
    }

    if (faded && installed)
        painter->setOpacity(0.4);

    const int entryHeight = rect.height();
    const QSize iconSize = opt.decorationSize;
    if (opt.icon.isNull()) {
        rect.setLeft(rect.left() + entryHeight);
    } else {
        // Without a check box, a 48 by 48 icon in a row 64 high gets a margin of 8, and the text
        // starts at 48 + 16 = 64, the same width a missing icon reserves.
        const int margin = (entryHeight - iconSize.height()) / 2;
        if (hasCheckbox)
            rect.translate((entryHeight - iconSize.height()) / 4, 0);
        if (iconSize.width() > 0 && iconSize.height() > 0) {
            const QRect iconRect(rect.left() + margin, rect.top() + margin, iconSize.width(), iconSize.height());
            opt.icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        }
        rect.setLeft(rect.left() + iconSize.width() + 2 * margin);
    }

    QString title = index.data(s_titleRole).toString();
    painter->save();
    QFont titleFont = opt.font;
    if (checked)
        titleFont.setWeight(QFont::Bold);
    if (installed)
        title = tr("%1 [installed]").arg(title);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    painter->setFont(titleFont);
    const int titleHeight = QFontMetrics(titleFont).height();
    // A point given to drawText() is the baseline, so the title sits above this y position.
    painter->drawText(QPointF(rect.left(), rect.top() + titleHeight), title);
    painter->restore();

    const QString text = index.data(s_descriptionRole).toString().simplified();
    QTextLayout layout(text, opt.font);
    const int width = rect.right() - rect.left() + 1;
    qreal height = 0;
    const auto lines = viewItemTextLayout(layout, width, height);
    QString description = lines.isEmpty() ? QString() : lines.first().second;
    int lineCount = 1;
    const int lineHeight = opt.fontMetrics.height();
    if (lines.size() >= 2) {
        const int space = rect.bottom() - (rect.top() + titleHeight) + 1;
        if (lineHeight * 2.5 >= space) {
            description = opt.fontMetrics.elidedText(lines.at(0).second, opt.textElideMode, int(lines.at(0).first));
        } else {
            lineCount = 2;
            if (lines.size() >= 3)
                description +=
                    opt.fontMetrics.elidedText(lines.at(1).second, opt.textElideMode, int(lines.at(1).first));
            else
                description += lines.at(1).second;
        }
    }
    // The description is centred in the space below the title. With top 0, bottom 63, a title 20
    // high and lines of 16, centre is 20 + 44 / 2 = 42, so one line starts at 34 and two start at
    // 26.
    const int centre = rect.top() + titleHeight + (rect.bottom() - rect.top() - titleHeight + 1) / 2;
    const int top = lineCount == 1 ? centre - lineHeight / 2 : centre - lineHeight;
    painter->drawText(QRect(rect.left(), top, width, lineCount * lineHeight), Qt::TextWordWrap, description);

    painter->restore();
}

bool ProjectItemDelegate::editorEvent(QEvent* event,
                                      QAbstractItemModel* /*model*/,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyleOptionViewItem checkbox = makeCheckboxStyleOption(opt, styleOfOption(opt));
    const bool hit = checkbox.rect.contains(mouse->position().toPoint());
    // A press or double click on the box is consumed without a signal, so a single click emits
    // just once.
    if (hit && type == QEvent::MouseButtonRelease)
        emit checkboxClicked(index);
    return hit;
}
