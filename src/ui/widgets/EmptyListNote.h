#pragma once

#include <QLabel>

#include "tasks/Task.h"

class QAbstractItemView;

// A line over an item view saying that a search found nothing, so an empty list does not look like a broken one.
class EmptyListNote final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyListNote)
public:
    explicit EmptyListNote(QAbstractItemView* view);

    // Hides the note, and shows it once `search` succeeds with the view still empty; no search changes nothing.
    void follow(const Task::Ptr& search, const QString& term);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString textFor(const QString& term);
    QAbstractItemView* m_view;
    // A search that was replaced must not show its note over the next one.
    int m_search = 0;
};
