/*
 * A rich-text label that starts hidden, shows a deletion message with an undo link, and hides
 * again when its single-shot timer runs out or the link is activated.
 */
#include "UndoTrashNotice.h"

#include <QKeySequence>

namespace {
// Long enough to read and react, short enough not to linger after the moment has passed.
constexpr int noticeMilliseconds = 30'000;
}  // namespace

UndoTrashNotice::UndoTrashNotice(QWidget* parent) : QLabel(parent)
{
    setObjectName("undoTrashNotice");
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    hide();
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(noticeMilliseconds);
    connect(&m_timeout, &QTimer::timeout, this, &QWidget::hide);
    connect(this, &QLabel::linkActivated, this, [this] {
        hide();
        emit undoRequested();
    });
}

void UndoTrashNotice::showFor(const QString& name, const QKeySequence& undoKey)
{
    const QString key = undoKey.toString(QKeySequence::NativeText);
    const QString undo = QString("<a href=\"undo\">%1</a>").arg(tr("Undo"));
    // The label renders rich text, so the name is escaped: a name like "<b>x" must show as typed.
    // The arguments go in with one arg() call, so a "%2" inside the name is not replaced.
    setText(key.isEmpty() ? tr("\"%1\" was moved to the trash. %2").arg(name.toHtmlEscaped(), undo)
                          : tr("\"%1\" was moved to the trash. %2 (%3)").arg(name.toHtmlEscaped(), undo, key));
    show();
    // Starting a running timer restarts it, so a second deletion gets its full 30 seconds.
    m_timeout.start();
}
