#pragma once

#include <QString>

// What a pack export does when the instance it writes is deleted while it runs: it ends failed, with nothing
// written.
namespace ExportInstanceGone {
// The reason the export fails with.
QString reason();
}  // namespace ExportInstanceGone
