#include "LogForUpload.h"

LogForUpload LogForUpload::of(const QString& log, PasteUpload::PasteType type)
{
    LogForUpload made;
    const CleanLogText masked(log);
    made.whole = PasteUpload::Body(type, masked);
    made.lines = log.count('\n');
    // Cut after masking, so a session id that reaches over the cut is masked whole.
    if (made.lines > LogShareMaxLines)
        made.shortened = PasteUpload::Body(type, masked.headAndTail());
    return made;
}
