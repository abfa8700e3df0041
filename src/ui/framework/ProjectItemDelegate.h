#pragma once

#include <QFont>
#include <QStyledItemDelegate>
#include <optional>

// Draws one project of a platform list: an optional selection checkbox, the icon, a title (bold when chosen,
// marked when installed) and one or two lines of description. Installed projects that are not chosen are
// faded. A left click on the checkbox becomes `checkboxClicked`; the model's check state is never toggled
// by the delegate itself.
class ProjectItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectItemDelegate)
public:
    explicit ProjectItemDelegate(QWidget* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event,
                     QAbstractItemModel* model,
                     const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The option the checkbox is drawn and hit-tested with: the style's size, 5 pixels from the entry's left
    // edge, centred vertically.
    QStyleOptionViewItem makeCheckboxStyleOption(const QStyleOptionViewItem& option, const QStyle* style) const;

signals:
    void checkboxClicked(const QModelIndex& index);

private:
    // The title's fonts (two points larger, plain and bold) of one item font, made once rather than per row.
    struct TitleFonts
    {
        QFont base;
        QFont plain;
        QFont bold;
        int plainHeight = 0;
        int boldHeight = 0;
    };
    const TitleFonts& titleFontsFor(const QFont& font) const;

    mutable std::optional<TitleFonts> m_titleFonts;
};
