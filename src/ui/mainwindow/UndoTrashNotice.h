#pragma once

#include <QLabel>
#include <QTimer>

class QKeySequence;

// The status bar's word after a deletion: the instance went to the trash, and how to bring it back.
class UndoTrashNotice final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UndoTrashNotice)
public:
    explicit UndoTrashNotice(QWidget* parent = nullptr);
    ~UndoTrashNotice() override = default;

    // Shows the notice for the instance `name` for a while; `undoKey` is the key that undoes the deletion.
    void showFor(const QString& name, const QKeySequence& undoKey);

signals:
    void undoRequested();

private:
    QTimer m_timeout;
};
