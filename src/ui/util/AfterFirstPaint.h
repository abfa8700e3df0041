#pragma once

#include <QWidget>
#include <functional>

namespace AfterFirstPaint {
// Runs `work` once, on the event loop's turn after `widget` is first painted: for work that the first frame
// need not wait for. Nothing runs when the widget goes first.
void run(QWidget* widget, std::function<void()> work);
}  // namespace AfterFirstPaint
