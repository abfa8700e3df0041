#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// First sizes of windows and dialogs that show their content without running off a small screen.
namespace ScreenFit {
// `wanted`, made smaller where the available area cannot hold it with room for the window frame.
QSize fitted(const QSize& wanted, const QRect& available);
// `wanted` fitted to the available area of the screen the widget shows on (its parent's, else the primary).
QSize fittedFor(const QWidget* widget, const QSize& wanted);
// Resizes the widget to `wanted` fitted to its screen, lowering a minimum size the screen cannot hold.
void resizeToFit(QWidget* widget, const QSize& wanted);
}  // namespace ScreenFit
