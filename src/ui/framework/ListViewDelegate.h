#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

// Paints an instance tile: the icon on top, the name below wrapped over at most three lines on a translucent
// or highlighted background, status badges in the top right corner and an optional progress pie. Its inline editor
// renames in place; Enter commits.
class ListViewDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListViewDelegate)
public:
    // Roles a model may give for the progress pie.
    enum ProgressRoles {
        ProgressValueRole = Qt::UserRole + 1,
        ProgressMaximumRole = Qt::UserRole + 2,
    };
    // Longest name the editor commits.
    static constexpr int maxNameLength = 128;

    explicit ListViewDelegate(QObject* parent = nullptr);
    ~ListViewDelegate() override = default;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor,
                              const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // A name cut after three lines shows whole in the tile's tooltip.
    bool helpEvent(QHelpEvent* event,
                   QAbstractItemView* view,
                   const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void textChanged(QString before, QString after) const;

protected:
    // Tab in the rename editor does nothing, instead of ending the edit.
    bool eventFilter(QObject* object, QEvent* event) override;

private Q_SLOTS:
    void editingDone();

private:
    // The name the editor's text commits as: one line, trimmed, at most 128 characters; empty for none.
    static QString cleanName(QString text);
    static constexpr int maxMeasuredTexts = 4096;
    // Height of the wrapped text at a line width, remembered per text for the font and width last used.
    int textHeight(const QString& text, const QFont& font, int lineWidth) const;

    mutable QFont m_measuredFont;
    mutable int m_measuredWidth = -1;
    mutable QHash<QString, int> m_textHeights;
};
