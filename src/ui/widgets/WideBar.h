#pragma once

#include <QByteArray>
#include <QList>
#include <QToolBar>

class QMenu;

// A tool bar whose buttons fill its width and whose action visibility the user chooses from a context menu.
// The owner stores the choice as the bar's visibility state and hands it back later.
class WideBar final : public QToolBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WideBar)
    Q_PROPERTY(bool useDefaultAction MEMBER m_useDefaultAction)
public:
    explicit WideBar(const QString& title, QWidget* parent = nullptr);
    explicit WideBar(QWidget* parent = nullptr);
    ~WideBar() override = default;

    void addAction(QAction* action);
    void addSeparator();
    void insertSpacer(QAction* before);
    void insertSeparator(QAction* before);
    void insertActionBefore(QAction* before, QAction* action);
    void insertActionAfter(QAction* after, QAction* action);
    void insertWidgetBefore(QAction* before, QWidget* widget);
    void removeAction(QAction* action);

    // A new menu listing the bar's actions in order; the caller owns it.
    QMenu* createContextMenu(QWidget* parent = nullptr, const QString& title = QString());
    void addContextMenuAction(QAction* action);

    // One '1' or '0' per action, a comma, then the bar hash.
    QByteArray getVisibilityState() const;
    // Ignored unless the state was made for the same actions with the same texts.
    void setVisibilityState(QByteArray&& state);
    QByteArray getHash() const;
    bool checkHash(const QByteArray& hash) const;

public slots:
    void showVisibilityMenu(const QPoint& position);

private:
    struct BarEntry
    {
        enum class Kind { Action, Separator, Spacer };
        Kind kind = Kind::Action;
        QAction* barAction = nullptr;
        QAction* sourceAction = nullptr;
    };

    QList<BarEntry>::iterator getMatching(QAction* action);
    void refreshButton(QAction* barAction);

    QList<BarEntry> m_entries;
    QList<QAction*> m_contextMenuActions;
    QList<QAction*> m_menuCheckItems;
    QMenu* m_visibilityMenu = nullptr;
    bool m_menuNeedsRebuild = true;
    bool m_useDefaultAction = false;
};
