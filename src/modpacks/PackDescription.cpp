/*
 * Shortens a pack description for its tool tip.
 */
#include "PackDescription.h"

namespace Modpacks {

QString shortenedDescription(const QString& description)
{
    if (description.size() <= 100)
        return description;
    const QString start = description.left(97);
    QString cut = start;
    const qsizetype lineBreak = start.lastIndexOf("<br>");
    if (lineBreak >= 0)
        cut = start.left(lineBreak);
    // The earlier cut wins: a last break at 60 and a last space at 90 cut at 60.
    const qsizetype space = start.lastIndexOf(' ');
    if (space >= 0 && space < cut.size())
        cut = cut.left(space);
    return cut + "...";
}

}  // namespace Modpacks
