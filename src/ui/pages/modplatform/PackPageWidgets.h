#pragma once

class QComboBox;
class QTextBrowser;

// Set-up the pack browsing pages share.
namespace PackPageWidgets {
// A long version list scrolls smoothly inside a popup of bounded height.
void limitVersionPopup(QComboBox* box);
// Pack descriptions are their authors' HTML: a click opens only web links.
void openOnlyWebLinks(QTextBrowser* description);
}  // namespace PackPageWidgets
