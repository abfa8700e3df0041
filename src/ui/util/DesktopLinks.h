#pragma once

class QLabel;
class QTextBrowser;

// Web links in a label or a text browser opened through DesktopServices, which looks for the desktop's opener
// and starts it on the pool; Qt's own external links do both on the window's thread. A link that nothing could
// open is shown to the player to copy. Other addresses are not followed.
namespace DesktopLinks {
void openWebLinks(QLabel* label);
void openWebLinks(QTextBrowser* browser);
}  // namespace DesktopLinks
