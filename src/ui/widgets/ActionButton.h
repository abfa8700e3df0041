#pragma once

#include <QToolButton>

class QAction;

// The tool button a WideBar makes for one action; it mirrors the action.
class ActionButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionButton)
public:
    ActionButton(QAction* action, QWidget* parent = nullptr, bool useDefaultAction = false);

public slots:
    void actionChanged();

private:
    QAction* m_action = nullptr;
    bool m_useDefaultAction = false;
};
