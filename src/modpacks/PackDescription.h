#pragma once

#include <QString>

namespace Modpacks {

// The tool tip of a pack description: whole up to 100 characters, else cut at a line break or a space before
// the 97th and ended with "...".
QString shortenedDescription(const QString& description);

}  // namespace Modpacks
