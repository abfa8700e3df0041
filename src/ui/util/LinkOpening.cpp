/*
 * Tries an address with the function the caller passes in and falls back to a message box that
 * shows the address.
 */
#include "LinkOpening.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QUrl>

#include "ui/framework/CustomMessageBox.h"

namespace LinkOpening {
bool openOrTell(QWidget* parent, const QUrl& url, const Opener& open)
{
    if (open(url))
        return true;
    tell(parent, url);
    return false;
}

void tell(QWidget* parent, const QUrl& url)
{
    QMessageBox* box = CustomMessageBox::selectable(
        parent, QCoreApplication::translate("LinkOpening", "Couldn't open the link"),
        QCoreApplication::translate("LinkOpening",
                                    "No web browser could be started for this address:\n%1\n\nCopy it into a "
                                    "browser to open it.")
            .arg(url.toString()),
        QMessageBox::Information);
    // show() returns at once and the pointer is not kept, so closing the box is what has to delete
    // it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
}  // namespace LinkOpening
