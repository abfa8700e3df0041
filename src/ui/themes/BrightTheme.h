#pragma once

#include "FusionTheme.h"

// The launcher's one widget theme: a light palette over Fusion.
class BrightTheme final : public FusionTheme
{
public:
    QString id() override { return "bright"; }
    QString name() override;
    QString tooltip() override { return QString(); }
    bool hasStyleSheet() override { return false; }
    QString appStyleSheet() override { return QString(); }
    QPalette colorScheme() override;
    QColor fadeColor() override { return QColor(255, 255, 255); }
    double fadeAmount() override { return 0.5; }
};
