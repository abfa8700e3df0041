#include "LibArchive.h"

#include "platform/SharedLibrary.h"

namespace LibArchive {

bool Functions::bind(Platform::SharedLibrary& library)
{
#define QUILL_LIBARCHIVE_RESOLVE(name) &&library.resolve(name, #name)
    return true QUILL_LIBARCHIVE_FUNCTIONS(QUILL_LIBARCHIVE_RESOLVE);
#undef QUILL_LIBARCHIVE_RESOLVE
}

const Functions* functions()
{
    static const std::optional<Functions> opened = Platform::openFunctionTable<Functions>(QUILL_LIBARCHIVE_FILE);
    return opened ? &*opened : nullptr;
}

}  // namespace LibArchive
