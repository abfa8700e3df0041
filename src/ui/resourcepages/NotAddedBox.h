#pragma once

#include <QString>

class QWidget;

namespace NotAddedBox {
// Tells the player why a file was not added to an instance; the reasons of one drop or one pick, from a folder page
// or the main window, gather in one box.
void show(QWidget* parent, const QString& reason);
}  // namespace NotAddedBox
