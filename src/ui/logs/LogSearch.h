#pragma once

class LogView;
class QAbstractButton;
class QLineEdit;
class QWidget;

namespace LogSearch {
// Wires a log page's search: the find button and Return in the bar search down (up with Shift held), Find puts
// the cursor in the bar, Find Next and Find Previous search down and up. The shortcuts belong to `page`.
void connect(QWidget* page, LogView* view, QLineEdit* bar, QAbstractButton* findButton);
}  // namespace LogSearch
