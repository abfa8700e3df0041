/*
 * Builds the rich-text bodies of the failure boxes, one block per resource, escaping names,
 * reasons and addresses before they are put into the markup.
 */
#include "UpdateReports.h"

#include <QCoreApplication>
#include <QDebug>

#include "resources/Resource.h"

namespace {
// The texts are looked up in the "ResourceUpdateDialog" context, so their wording must match the
// translation entries there.
QString updateText(const char* text)
{
    return QCoreApplication::translate("ResourceUpdateDialog", text);
}

bool isWebLink(const QUrl& url)
{
    return url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty();
}
}  // namespace

namespace UpdateReports {

QString metadataFailures(const QList<std::pair<Resource*, QString>>& failures)
{
    QString body;
    for (const auto& [resource, reason] : failures) {
        // The three values are filled in by one call, so a name that itself contains "%2" is not
        // taken for a placeholder.
        body += updateText("Mod name: %1<br>File name: %2<br>Reason: %3<br><br>")
                    .arg(resource->name().toHtmlEscaped(), resource->fileinfo().fileName().toHtmlEscaped(),
                         reason.toHtmlEscaped());
    }
    return body;
}

QString checkFailures(const QList<CheckFailure>& failures)
{
    QString body;
    // Each failure needs a non-null resource, while an empty reason or address just leaves its
    // line out.
    for (const CheckFailure& failure : failures) {
        qDebug() << failure.resource->name() << "failed to check for updates!";
        body += updateText("Mod name: %1").arg(failure.resource->name().toHtmlEscaped()) + "<br>";
        if (!failure.reason.isEmpty())
            body += updateText("Reason: %1").arg(failure.reason.toHtmlEscaped()) + "<br>";
        if (!failure.recoverUrl.isEmpty()) {
            const QString address = failure.recoverUrl.toString().toHtmlEscaped();
            // An address of any other kind is shown, never offered as a link.
            const QString shown =
                isWebLink(failure.recoverUrl) ? QString("<a href=\"%1\">%1</a>").arg(address) : address;
            body += updateText("Possible solution: Getting the latest version manually:<br>%1<br>").arg(shown);
        }
        body += "<br>";
    }
    return body;
}

}  // namespace UpdateReports
