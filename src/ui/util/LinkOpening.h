#pragma once

#include <functional>

class QUrl;
class QWidget;

namespace LinkOpening {
using Opener = std::function<bool(const QUrl&)>;

// Opens the address with `open` (the desktop's handler). When nothing can open it, a box over `parent`
// tells the player so and shows the address to copy; false then.
bool openOrTell(QWidget* parent, const QUrl& url, const Opener& open);
// The box alone, for an open that failed after it was asked.
void tell(QWidget* parent, const QUrl& url);
}  // namespace LinkOpening
