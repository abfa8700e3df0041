/*
 * Sets up widgets that belong to the caller: a version popup's height and scrolling, and the
 * handling of clicked links.
 */
#include "PackPageWidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QTextBrowser>

#include "modpacks/PackFiles.h"

namespace PackPageWidgets {
void limitVersionPopup(QComboBox* box)
{
    QAbstractItemView* popup = box->view();
    popup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    popup->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view sits inside the popup's container, so the height limit goes on that parent.
    popup->parentWidget()->setMaximumHeight(300);
}

void openOnlyWebLinks(QTextBrowser* description)
{
    QObject::connect(description, &QTextBrowser::anchorClicked, description, [](const QUrl& url) {
        // Other links are dropped without a message.
        if (PackFiles::isFetchableUrl(url))
            QDesktopServices::openUrl(url);
    });
}
}  // namespace PackPageWidgets
