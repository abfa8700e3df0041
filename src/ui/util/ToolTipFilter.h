#pragma once

#include <QObject>

// Swallows tool tips, for desktops where they misbehave (gamescope).
class ToolTipFilter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolTipFilter)
public:
    explicit ToolTipFilter(QObject* parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
