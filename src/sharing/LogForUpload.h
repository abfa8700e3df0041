#pragma once

#include <QString>
#include <optional>

#include "sharing/PasteUpload.h"

// What a log's Upload sends, made from the log off the GUI thread for the service chosen at the click: the masked
// log as that service takes it, the line count the upload's questions name, and for a log longer than the
// log-sharing service keeps, its masked head and tail.
struct LogForUpload
{
    static constexpr int LogShareMaxLines = 25000;
    static constexpr int LogShareHeadLines = 10000;
    static constexpr int LogShareTailLines = 14900;

    // Slow for a long log: never on the GUI thread. Throws std::out_of_range for a type outside 0 to 3.
    static LogForUpload of(const QString& log, PasteUpload::PasteType type);

    PasteUpload::Body whole;
    // The line feeds of the log as it was shown.
    qsizetype lines = 0;
    // Only for a log of more than LogShareMaxLines lines.
    std::optional<PasteUpload::Body> shortened;
};
