#pragma once

#include <QString>
#include <QTreeView>

// The list of a version chooser. While its model has no rows it paints a short text in a rounded box in
// the middle instead of the tree; the same text is its accessible description.
class VersionListView : public QTreeView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionListView)
public:
    // Only ErrorText shows the error text.
    enum EmptyMode { Unset, EmptyText, ErrorText };

    explicit VersionListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setEmptyString(const QString& emptyString);
    void setEmptyErrorString(const QString& emptyErrorString);
    void setEmptyMode(EmptyMode mode);
    // The text shown while the view is empty, whether it is empty or not.
    QString currentEmptyString() const;
    int itemCount() const { return m_itemCount; }

public Q_SLOTS:
    void reset() override;

protected Q_SLOTS:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateEmptyViewPort();
    void paintInfoLabel(QPaintEvent* event) const;

    int m_itemCount = 0;
    QString m_emptyString;
    QString m_emptyErrorString;
    EmptyMode m_emptyMode = Unset;
};
