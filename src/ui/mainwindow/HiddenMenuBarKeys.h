#pragma once

#include <QList>
#include <QObject>
#include <utility>

class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

// Lets the Alt+letter keys of a hidden menu bar open its menus: the bar shows while one of its menus is
// open and hides again when the last one closes. While the bar is shown, its own keys do the work.
class HiddenMenuBarKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HiddenMenuBarKeys)
public:
    // `window` holds the bar and owns the keys.
    HiddenMenuBarKeys(QMenuBar* bar, QWidget* window);
    ~HiddenMenuBarKeys() override = default;

    // Takes the keys from the menu titles again, after they changed.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(QMenu* menu);
    void hideUnlessAMenuIsOpen();
    void followBarVisibility();

    QMenuBar* m_bar;
    QList<std::pair<QShortcut*, QMenu*>> m_keys;
    // The bar was shown only for a menu opened by its key.
    bool m_shownForMenu = false;
};
