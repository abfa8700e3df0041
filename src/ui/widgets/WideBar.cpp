#include "WideBar.h"

#include <QCryptographicHash>
#include <QMenu>

#include "ActionButton.h"

WideBar::WideBar(const QString& title, QWidget* parent) : WideBar(parent)
{
    setWindowTitle(title);
}

WideBar::WideBar(QWidget* parent) : QToolBar(parent)
{
    setFloatable(false);
    setMovable(false);
    setContextMenuPolicy(Qt::ContextMenuPolicy::CustomContextMenu);
    connect(this, &QToolBar::customContextMenuRequested, this, &WideBar::showVisibilityMenu);
}

void WideBar::addAction(QAction* action)
{
    auto* button = new ActionButton(action, this, m_useDefaultAction);
    auto* barAction = QToolBar::addWidget(button);
    m_entries.append({BarEntry::Kind::Action, barAction, action});
    m_menuNeedsRebuild = true;
}

void WideBar::addSeparator()
{
    auto* barAction = QToolBar::addSeparator();
    m_entries.append({BarEntry::Kind::Separator, barAction, nullptr});
}

QList<WideBar::BarEntry>::iterator WideBar::getMatching(QAction* action)
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [action](const BarEntry& entry) { return entry.sourceAction == action; });
}

void WideBar::insertActionBefore(QAction* before, QAction* action)
{
    auto iter = getMatching(before);
    if (iter == m_entries.end())
        return;
    auto* button = new ActionButton(action, this, m_useDefaultAction);
    auto* barAction = insertWidget(iter->barAction, button);
    m_entries.insert(iter, {BarEntry::Kind::Action, barAction, action});
    m_menuNeedsRebuild = true;
}

void WideBar::insertActionAfter(QAction* after, QAction* action)
{
    auto iter = getMatching(after);
    if (iter == m_entries.end())
        return;
    auto next = iter + 1;
    if (next == m_entries.end()) {
        addAction(action);
        return;
    }
    auto* button = new ActionButton(action, this, m_useDefaultAction);
    auto* barAction = insertWidget(next->barAction, button);
    m_entries.insert(next, {BarEntry::Kind::Action, barAction, action});
    m_menuNeedsRebuild = true;
}

void WideBar::insertWidgetBefore(QAction* before, QWidget* widget)
{
    auto iter = getMatching(before);
    if (iter == m_entries.end())
        return;
    insertWidget(iter->barAction, widget);
}

void WideBar::insertSpacer(QAction* before)
{
    auto iter = getMatching(before);
    if (iter == m_entries.end())
        return;
    auto* spacer = new QWidget();
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* barAction = insertWidget(iter->barAction, spacer);
    m_entries.insert(iter, {BarEntry::Kind::Spacer, barAction, nullptr});
}

void WideBar::insertSeparator(QAction* before)
{
    auto iter = getMatching(before);
    if (iter == m_entries.end())
        return;
    auto* barAction = QToolBar::insertSeparator(iter->barAction);
    m_entries.insert(iter, {BarEntry::Kind::Separator, barAction, nullptr});
}

void WideBar::removeAction(QAction* action)
{
    auto iter = getMatching(action);
    if (iter == m_entries.end())
        return;
    QAction* barAction = iter->barAction;
    m_entries.erase(iter);
    barAction->setVisible(false);
    QToolBar::removeAction(barAction);
    // The bar action made for a widget owns that widget, so this also removes the button.
    delete barAction;
    m_menuNeedsRebuild = true;
}

QMenu* WideBar::createContextMenu(QWidget* parent, const QString& title)
{
    auto* menu = new QMenu(title, parent);
    for (const auto& entry : m_entries) {
        if (entry.kind == BarEntry::Kind::Action)
            menu->addAction(entry.sourceAction);
        else
            menu->addSeparator();
    }
    return menu;
}

void WideBar::addContextMenuAction(QAction* action)
{
    m_contextMenuActions.append(action);
}

void WideBar::refreshButton(QAction* barAction)
{
    if (auto* button = qobject_cast<ActionButton*>(widgetForAction(barAction)))
        button->actionChanged();
}

void WideBar::showVisibilityMenu(const QPoint& position)
{
    if (!m_visibilityMenu) {
        m_visibilityMenu = new QMenu(this);
        m_visibilityMenu->setTearOffEnabled(true);
    }

    if (m_menuNeedsRebuild) {
        qDeleteAll(m_menuCheckItems);
        m_menuCheckItems.clear();
        // The extra context actions belong to the owner: take them out without deleting them.
        for (auto* action : m_contextMenuActions)
            m_visibilityMenu->removeAction(action);
        m_visibilityMenu->clear();

        m_visibilityMenu->addActions(m_contextMenuActions);
        m_visibilityMenu->addSection(tr("Customize toolbar actions"));

        for (const auto& entry : m_entries) {
            if (entry.kind != BarEntry::Kind::Action)
                continue;
            auto* item = new QAction(entry.sourceAction->icon(), entry.sourceAction->text(), m_visibilityMenu);
            item->setToolTip(entry.sourceAction->toolTip());
            item->setCheckable(true);
            item->setChecked(entry.barAction->isVisible());
            // Bound to the bar action itself, so later insertions cannot shift it onto another entry.
            QAction* barAction = entry.barAction;
            connect(item, &QAction::toggled, barAction, [this, barAction](bool toggled) {
                barAction->setVisible(toggled);
                refreshButton(barAction);
            });
            m_visibilityMenu->addAction(item);
            m_menuCheckItems.append(item);
        }
        m_menuNeedsRebuild = false;
    }

    m_visibilityMenu->popup(mapToGlobal(position));
}

QByteArray WideBar::getVisibilityState() const
{
    QByteArray state;
    for (const auto& entry : m_entries) {
        if (entry.kind == BarEntry::Kind::Action)
            state.append(entry.barAction->isVisible() ? '1' : '0');
    }
    state.append(',');
    state.append(getHash());
    return state;
}

void WideBar::setVisibilityState(QByteArray&& state)
{
    const QList<QByteArray> parts = state.split(',');
    const QByteArray& bits = parts.first();
    if (!checkHash(parts.last()))
        return;

    qsizetype k = 0;
    for (const auto& entry : m_entries) {
        if (k == bits.size())
            break;
        if (entry.kind != BarEntry::Kind::Action)
            continue;
        entry.barAction->setVisible(bits.at(k) == '1');
        refreshButton(entry.barAction);
        ++k;
    }
}

QByteArray WideBar::getHash() const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto& entry : m_entries) {
        if (entry.kind == BarEntry::Kind::Action)
            hash.addData(entry.sourceAction->text().toLatin1());
    }
    return hash.result().toBase64();
}

bool WideBar::checkHash(const QByteArray& hash) const
{
    return hash == getHash();
}
