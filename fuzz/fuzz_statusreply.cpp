// The status reply of a game server: any bytes, arriving in any pieces, end in one outcome or ask for more,
// and whether they end does not hang on how they are split.
#include "FuzzSupport.h"
#include "servers/StatusReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the piece size.
    const int piece = 1 + data[0] % 16;
    const QByteArray input = Fuzz::bytes(data + 1, size - 1);

    StatusReply whole;
    const StatusReply::Progress wholeEnd = whole.feed(input);

    StatusReply split;
    StatusReply::Progress splitEnd = StatusReply::Progress::NeedMore;
    for (qsizetype at = 0; at < input.size() && splitEnd == StatusReply::Progress::NeedMore; at += piece)
        splitEnd = split.feed(input.mid(at, piece));
    FUZZ_CHECK((splitEnd == StatusReply::Progress::NeedMore) == (wholeEnd == StatusReply::Progress::NeedMore),
               whole.error() + " / " + split.error());
    FUZZ_CHECK((wholeEnd == StatusReply::Progress::Failed) == !whole.error().isEmpty(), whole.error());
    FUZZ_CHECK((splitEnd == StatusReply::Progress::Failed) == !split.error().isEmpty(), split.error());
    return 0;
}
