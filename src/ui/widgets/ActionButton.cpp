#include "ActionButton.h"

#include <QAction>
#include <QMenu>

ActionButton::ActionButton(QAction* action, QWidget* parent, bool useDefaultAction)
    : QToolButton(parent), m_action(action), m_useDefaultAction(useDefaultAction)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Asks styles that know the property to left-align the icon and text.
    setProperty("_kde_toolButton_alignment", 1);
    if (m_useDefaultAction)
        setDefaultAction(action);
    else
        connect(this, &ActionButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, this, &ActionButton::actionChanged);
    actionChanged();
}

void ActionButton::actionChanged()
{
    setEnabled(m_action->isEnabled());
    if (m_action->menu<QMenu*>())
        setPopupMode(QToolButton::MenuButtonPopup);
    if (!m_useDefaultAction) {
        // Checkable first: a button that is not yet checkable ignores setChecked.
        setCheckable(m_action->isCheckable());
        setChecked(m_action->isChecked());
        setText(m_action->text());
        setIcon(m_action->icon());
        setToolTip(m_action->toolTip());
        setHidden(!m_action->isVisible());
    }
    setFocusPolicy(Qt::NoFocus);
}
