#pragma once

#include <QString>

namespace GatheredErrorBox {
// A modal critical box without parent, with an OK button. A platform that is down fails every request at
// once: a text that arrives while the box waits for its answer joins it (once) instead of stacking a box of
// its own.
void show(const QString& title, const QString& text);
}  // namespace GatheredErrorBox
