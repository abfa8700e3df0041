#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace GatheringBox {
// Shows `reason` in a box of `title` under `parent` without waiting for it. While a box of that title is open, a
// reason joins it (once) instead of stacking a box of its own, so a run of failures, or one failure told by two
// places, shows as one box.
void show(QWidget* parent, const QString& title, const QString& reason, QMessageBox::Icon icon = QMessageBox::Warning);
}  // namespace GatheringBox
