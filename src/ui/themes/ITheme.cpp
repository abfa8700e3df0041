/*
 * Applies a widget theme to the whole application and derives colours from palettes for it. The
 * values applied all come from the theme's virtual methods, so a subclass decides what is shown
 * while the order of the steps stays fixed here. The two palette helpers keep no state and work on
 * whatever palette they are handed.
 */
#include "ITheme.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>

#include "Rainbow.h"
#include "ui/util/HintOverrideProxyStyle.h"

void ITheme::apply(bool)
{
    // The old sheet goes first, so the style and palette are switched without it; the new one is
    // set once both are in place.
    qApp->setStyleSheet(QString());
    QApplication::setStyle(new HintOverrideProxyStyle(QStyleFactory::create(qtTheme())));
    QApplication::setPalette(colorScheme());
    qApp->setStyleSheet(appStyleSheet());
    QDir::setSearchPaths("theme", searchPaths());
}

QPalette ITheme::fadeInactive(QPalette in, double amount, QColor color)
{
    const QPalette::ColorRole roles[] = {
        QPalette::Window,          QPalette::WindowText,  QPalette::Base, QPalette::AlternateBase,
        QPalette::ToolTipBase,     QPalette::ToolTipText, QPalette::Text, QPalette::Button,
        QPalette::ButtonText,      QPalette::BrightText,  QPalette::Link, QPalette::Highlight,
        QPalette::HighlightedText,
    };
    // The source is the Active group and only the Disabled group is written, so one role's result
    // never feeds into another's.
    for (const auto role : roles)
        in.setColor(QPalette::Disabled, role, Rainbow::mix(in.color(QPalette::Active, role), color, amount));
    return in;
}

LogColors ITheme::defaultLogColors(const QPalette& palette)
{
    LogColors colors;
    const QColor bg = palette.color(QPalette::Base);
    const QColor fg = palette.color(QPalette::Text);
    const bool darkPalette = Rainbow::luma(bg) < Rainbow::luma(fg);

    colors.background[MessageLevel::Fatal] = Qt::black;
    const std::pair<MessageLevel, QColor> named[] = {
        {MessageLevel::StdErr, QColor("firebrick")}, {MessageLevel::Launcher, QColor("purple")},
        {MessageLevel::Debug, QColor("green")},      {MessageLevel::Warning, QColor("orange")},
        {MessageLevel::Error, QColor("red")},        {MessageLevel::Fatal, QColor("red")},
    };
    for (auto [level, color] : named) {
        // On a dark palette the named colours are tinted from the text colour instead of being
        // used at full strength.
        if (darkPalette)
            color = Rainbow::tint(fg, color, 0.5);
        colors.foreground[level] = Rainbow::mix(fg, color, 1.0);
    }
    return colors;
}
