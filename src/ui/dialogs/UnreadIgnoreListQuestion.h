#pragma once

class QWidget;
class QString;

namespace UnreadIgnoreListQuestion {
// Asks whether an export may go with no file left out, as the list of the files the player left out before
// (`listFile`, a path) could not be read; true: export. A modal question: the caller finds its objects again.
bool exportEverything(QWidget* parent, const QString& listFile);
}  // namespace UnreadIgnoreListQuestion
