#include "LibCrypto.h"

#include "platform/SharedLibrary.h"

namespace LibCrypto {

bool Functions::bind(Platform::SharedLibrary& library)
{
#define QUILL_LIBCRYPTO_RESOLVE(name) &&library.resolve(name, #name)
    return true QUILL_LIBCRYPTO_FUNCTIONS(QUILL_LIBCRYPTO_RESOLVE);
#undef QUILL_LIBCRYPTO_RESOLVE
}

const Functions* functions()
{
    static const std::optional<Functions> opened = Platform::openFunctionTable<Functions>(QUILL_LIBCRYPTO_FILE);
    return opened ? &*opened : nullptr;
}

}  // namespace LibCrypto
