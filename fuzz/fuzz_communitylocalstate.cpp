// The stored state of the community home's local mode, read back from the settings file. Whatever the text,
// the access stays in range and stands only on both simulated accounts, and the state reads back as written.
#include "FuzzSupport.h"
#include "community/session/QuillmereSimulatedState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    const QuillmereSimulatedState state =
        QuillmereSimulatedState::fromStored(QuillmereSimulatedState::storedObject(text));
    FUZZ_CHECK(state.access >= 0 && state.access <= 5, text);
    FUZZ_CHECK(state.access == 0 || (state.discord && state.microsoft), text);
    FUZZ_CHECK(QuillmereSimulatedState::fromStored(state.toStored()) == state, text);
    return 0;
}
