#pragma once

class MainWindowHost;
class QObject;
class Ui_MainWindow;

// The main window's Folders menu and its web links, each a row of a table: which action opens which folder
// (made when missing or not) or which of the launcher's addresses. A link whose address is empty is hidden,
// and so are the theme folders when there is no theme manager.
namespace FolderAndLinkActions {
// The connections live as long as `context`.
void connect(const Ui_MainWindow& form, MainWindowHost* host, QObject* context);
}  // namespace FolderAndLinkActions
