#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

class Resource;

// The bodies of the update run's failure boxes, as rich text: every text from a file or a platform is escaped,
// and only an http(s) address becomes a link.
namespace UpdateReports {

struct CheckFailure
{
    Resource* resource = nullptr;
    QString reason;
    QUrl recoverUrl;
};

// "Mod name: …<br>File name: …<br>Reason: …<br><br>" per resource.
QString metadataFailures(const QList<std::pair<Resource*, QString>>& failures);
// The name, the reason when there is one, the address to fetch the file by hand when there is one.
QString checkFailures(const QList<CheckFailure>& failures);

}  // namespace UpdateReports
