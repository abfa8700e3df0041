#pragma once

#include <QString>

#include <optional>

#include "archive/OvxZip.h"

namespace OvxZip {
namespace ExtractionSteps {
class Guard;
}

// Extracts a large zip with several threads side by side, each reading a run of its entries front to back from the
// first one's local header, and answers what the one-thread walk would. Nothing, with nothing left written, when the
// archive or its entries need the one-thread walk: too small, not a zip read by seeking, an entry that is refused, a
// link, a name placed twice, a file where another entry needs a folder (their outcome depends on the order), or a
// run that reads the archive otherwise than the walk that planned it.
std::optional<ExtractionOutcome> extractSideBySide(ArchiveReader& reader,
                                                   const QString& prefix,
                                                   const QString& root,
                                                   const ExtractionHooks& hooks,
                                                   ExtractionSteps::Guard& guard);

}  // namespace OvxZip
