/*
 * Both widgets stop following links themselves and pass each click to one helper, which drops
 * anything but a web address and shows the link when it could not be opened.
 */
#include "DesktopLinks.h"

#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "net/WebAddress.h"
#include "platform/DesktopServices.h"
#include "ui/util/LinkOpening.h"

namespace {
void open(QWidget* from, const QUrl& url)
{
    if (!Net::isWebAddress(url))
        return;
    // The callback may run after the widget is gone; the guarded pointer is null then, and nobody
    // is told.
    const QPointer<QWidget> guard(from);
    DesktopServices::openUrl(url, from, [guard, url] {
        if (guard)
            LinkOpening::tell(guard->window(), url);
    });
}
}  // namespace

namespace DesktopLinks {
void openWebLinks(QLabel* label)
{
    label->setOpenExternalLinks(false);
    // With the label as context too, the connection ends with it, and the captured pointer is not
    // used afterwards.
    QObject::connect(label, &QLabel::linkActivated, label,
                     [label](const QString& link) { open(label, QUrl(link, QUrl::TolerantMode)); });
}

void openWebLinks(QTextBrowser* browser)
{
    browser->setOpenExternalLinks(false);
    // Any link followed inside the browser would be loaded as its next document.
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                     [browser](const QUrl& url) { open(browser, url); });
}
}  // namespace DesktopLinks
