/*
 * Caps a wanted size to what the widget's screen can show, less the frame allowance, then applies
 * it; a size that already fits passes unchanged.
 */
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// Room for the title bar and borders the window system adds around the widget.
constexpr int frameWidth = 16;
constexpr int frameHeight = 48;

const QScreen* screenOf(const QWidget* widget)
{
    const QWidget* window = widget->parentWidget() ? widget->parentWidget()->window() : widget;
    if (const QScreen* screen = window->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}
}  // namespace

namespace ScreenFit {
QSize fitted(const QSize& wanted, const QRect& available)
{
    if (available.isEmpty())
        return wanted;
    // An available 1024x728 turns 1000x800 into 1000x680; the floor of 1 keeps a tiny screen from
    // giving a negative size.
    return QSize(std::max(1, std::min(wanted.width(), available.width() - frameWidth)),
                 std::max(1, std::min(wanted.height(), available.height() - frameHeight)));
}

QSize fittedFor(const QWidget* widget, const QSize& wanted)
{
    const QScreen* screen = screenOf(widget);
    return screen ? fitted(wanted, screen->availableGeometry()) : wanted;
}

void resizeToFit(QWidget* widget, const QSize& wanted)
{
    const QSize size = fittedFor(widget, wanted);
    // The minimum goes down first, since a widget cannot be resized below it.
    widget->setMinimumSize(widget->minimumSize().boundedTo(size));
    widget->resize(size);
}
}  // namespace ScreenFit
