#include "EmptyListNote.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>

EmptyListNote::EmptyListNote(QAbstractItemView* view) : QLabel(view->viewport()), m_view(view)
{
    setObjectName("emptyListNote");
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    hide();
    view->viewport()->installEventFilter(this);
}

QString EmptyListNote::textFor(const QString& term)
{
    if (term.trimmed().isEmpty())
        return tr("Nothing was found with these filters.");
    return tr("Nothing was found for \"%1\" with these filters.").arg(term.trimmed());
}

void EmptyListNote::follow(const Task::Ptr& search, const QString& term)
{
    // No job: the model kept the results it has, and the note stays as it is.
    if (!search)
        return;
    hide();
    const int current = ++m_search;
    // Posted, so the model has taken the results in before the note counts the rows.
    connect(search.get(), &Task::succeeded, this, [this, current, term] {
        QTimer::singleShot(0, this, [this, current, term] {
            if (current != m_search || !m_view->model() || m_view->model()->rowCount() > 0)
                return;
            setText(textFor(term));
            setGeometry(m_view->viewport()->rect());
            show();
        });
    });
}

bool EmptyListNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        setGeometry(m_view->viewport()->rect());
    return QLabel::eventFilter(watched, event);
}
