#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include "LogColors.h"

// A widget theme: the Qt style, palette and style sheet the whole application uses.
class ITheme
{
public:
    virtual ~ITheme() = default;
    virtual void apply(bool initial);
    virtual QString id() = 0;
    virtual QString name() = 0;
    virtual QString tooltip() = 0;
    virtual bool hasStyleSheet() = 0;
    virtual QString appStyleSheet() = 0;
    virtual QString qtTheme() = 0;
    virtual QPalette colorScheme() = 0;
    virtual QColor fadeColor() = 0;
    virtual double fadeAmount() = 0;
    virtual LogColors logColorScheme() { return defaultLogColors(colorScheme()); }
    virtual QStringList searchPaths() { return {}; }

    // The palette with its disabled colours mixed towards `color` by `amount`.
    static QPalette fadeInactive(QPalette in, double amount, QColor color);
    static LogColors defaultLogColors(const QPalette& palette);
};
