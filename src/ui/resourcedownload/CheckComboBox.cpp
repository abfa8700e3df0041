/*
 * Turns a combo box into a list of check boxes. Choosing an item fires `activated`, which flips
 * the item's check through the CheckComboModel proxy; the proxy's signal then makes the box emit
 * the new list of checked texts. An event filter on the box and on its popup decides when the list
 * opens and closes, and leaves `m_keepOpen` for hidePopup() to read. Painting replaces the current
 * item's text with the checked ones.
 */
#include "CheckComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStylePainter>

#include "CheckComboModel.h"

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent)
{
    // Mouse events reach the viewport, while keys may go to the view or the popup window, so all
    // of them are watched along with the box itself.
    view()->installEventFilter(this);
    view()->window()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    installEventFilter(this);
}

void CheckComboBox::setSourceModel(QAbstractItemModel* source)
{
    auto* proxy = new CheckComboModel(this);
    proxy->setSourceModel(source);
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    setModel(proxy);
    m_checkModel = proxy;
    connect(this, &QComboBox::activated, this, &CheckComboBox::toggleCheckState);
    connect(proxy, &CheckComboModel::checkStateChanged, this, &CheckComboBox::emitCheckedItemsChanged);
    // Added or removed rows leave the checked texts as they are, but listeners are still told,
    // with the full list.
    connect(proxy, &QAbstractItemModel::rowsInserted, this, &CheckComboBox::emitCheckedItemsChanged);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, &CheckComboBox::emitCheckedItemsChanged);
}

// Empty until setSourceModel() has been called.
QStringList CheckComboBox::checkedItems() const
{
    return m_checkModel ? m_checkModel->checked() : QStringList();
}

Qt::CheckState CheckComboBox::itemCheckState(int index) const
{
    // An index outside the list gives an invalid value, which converts to 0 and so reads as
    // Qt::Unchecked.
    return Qt::CheckState(itemData(index, Qt::CheckStateRole).toInt());
}

void CheckComboBox::setItemCheckState(int index, Qt::CheckState state)
{
    setItemData(index, int(state), Qt::CheckStateRole);
}

void CheckComboBox::setCheckedItems(const QStringList& items)
{
    // Each text found goes through the proxy and emits checkedItemsChanged by itself, so two
    // matches give two signals, the first with only the first text added.
    for (const QString& text : items) {
        const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            setItemCheckState(index, Qt::Checked);
    }
}

void CheckComboBox::toggleCheckState(int index)
{
    const QVariant state = itemData(index, Qt::CheckStateRole);
    // A partly checked item would become unchecked, as only Qt::Unchecked leads to Qt::Checked.
    if (state.isValid())
        setItemCheckState(index, state.toInt() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    emitCheckedItemsChanged();
}

void CheckComboBox::emitCheckedItemsChanged()
{
    emit checkedItemsChanged(checkedItems());
}

// QComboBox calls this once an item is chosen; ignoring that call is what lets several items be
// clicked in a row.
void CheckComboBox::hidePopup()
{
    if (!m_keepOpen)
        QComboBox::hidePopup();
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        // The list's own container picks the current item on Return as early as the shortcut check.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // On the closed box the arrows open the list; the default would change the current
            // item, which has no meaning here.
            if ((key == Qt::Key_Up || key == Qt::Key_Down) && watched == this) {
                showPopup();
                return true;
            }
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Calls the base directly, because the override would refuse while `m_keepOpen` is
                // set. Return and Enter are swallowed so that they do not also pick an item;
                // Escape travels on.
                QComboBox::hidePopup();
                return key != Qt::Key_Escape;
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            // The press comes before `activated` toggles the item and asks to close the list.
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const QPoint inView = view()->mapFromGlobal(global);
            // Both tests are needed: the point must hit an item in viewport coordinates and lie
            // inside the view's own rectangle. A press elsewhere clears the flag, so the list can
            // close again.
            m_keepOpen = view()->indexAt(view()->viewport()->mapFromGlobal(global)).isValid() &&
                         QRect(QPoint(0, 0), view()->size()).contains(inView);
            break;
        }
        case QEvent::Wheel:
            // Swallows the wheel on the box, which would otherwise change the current item, and
            // lets the list scroll.
            return watched == this;
        default:
            break;
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckComboBox::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QStringList checked = checkedItems();
    // With "A" and "B" checked in that order and the default separator, the box reads "A, B".
    option.currentText = checked.isEmpty() ? m_defaultText : checked.join(m_separator);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
