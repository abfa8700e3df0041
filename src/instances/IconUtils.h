#pragma once

#include <QString>
#include <QStringList>

// Which files count as icon images.
namespace IconUtils {
// Lower case, without dots, compared case-sensitively.
extern const QStringList validIconExtensions;

bool isIconSuffix(const QString& suffix);
// A file-dialog filter: "(*.svg *.png ...)".
QString getIconFilter();
// The first icon file directly in the folder whose base name or whole name is the key; empty when none. A listing
// of the folder: not on the GUI thread.
QString findBestIconIn(const QString& folder, const QString& iconKey);
}  // namespace IconUtils
