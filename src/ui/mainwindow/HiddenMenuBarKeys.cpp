/*
 * Gives each menu of the bar a window shortcut that works while the bar is hidden. A pressed key
 * runs open, which shows the bar and activates the menu; the menu's closing leads to
 * hideUnlessAMenuIsOpen. The event filter follows the bar's visibility and switches the shortcuts
 * on or off to match.
 */
#include "HiddenMenuBarKeys.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

HiddenMenuBarKeys::HiddenMenuBarKeys(QMenuBar* bar, QWidget* window) : QObject(window), m_bar(bar)
{
    for (QAction* entry : bar->actions()) {
        QMenu* menu = entry->menu();
        if (!menu)
            continue;
        // Created without a key sequence; the refresh at the end of the constructor supplies it.
        auto* key = new QShortcut(window);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, menu] { open(menu); });
        // Queued: moving from one menu to the next closes the first before the second opens.
        connect(menu, &QMenu::aboutToHide, this, &HiddenMenuBarKeys::hideUnlessAMenuIsOpen, Qt::QueuedConnection);
        m_keys.append({key, menu});
    }
    bar->installEventFilter(this);
    refresh();
}

void HiddenMenuBarKeys::refresh()
{
    for (const auto& [key, menu] : std::as_const(m_keys))
        key->setKey(QKeySequence::mnemonic(menu->title()));
    followBarVisibility();
}

bool HiddenMenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched == m_bar)
                followBarVisibility();
            break;
        default:
            break;
    }
    // The bar's events are watched, not consumed: the base filter returns false, so the bar still
    // handles them.
    return QObject::eventFilter(watched, event);
}

void HiddenMenuBarKeys::followBarVisibility()
{
    // Both would claim the key while the bar is shown, and an ambiguous key does nothing.
    const bool hidden = m_bar->isHidden() && !m_bar->isNativeMenuBar();
    for (const auto& [key, menu] : std::as_const(m_keys))
        key->setEnabled(hidden);
}

void HiddenMenuBarKeys::open(QMenu* menu)
{
    m_shownForMenu = true;
    m_bar->show();
    m_bar->setActiveAction(menu->menuAction());
}

void HiddenMenuBarKeys::hideUnlessAMenuIsOpen()
{
    // A bar that was shown by other means stays up when its menus close.
    if (!m_shownForMenu)
        return;
    for (const auto& [key, menu] : std::as_const(m_keys))
        if (menu->isVisible())
            return;
    m_shownForMenu = false;
    m_bar->hide();
}
