/*
 * Opens libcrypto on the first call of functions() and hands every caller the same table.
 */
#include "LibCrypto.h"

#include <QDebug>

namespace LibCrypto {

bool Functions::bind(Platform::SharedLibrary& library)
{
    return true QUILL_LIBCRYPTO_FUNCTIONS(QUILL_FUNCTION_RESOLVED);
}

const Functions* functions()
{
    // Threads racing here wait for one initialisation; a failed open is kept too, so later calls
    // get null without retrying.
    static const std::optional<Functions> opened = [] {
        std::optional<Functions> table = Platform::openFunctionTable<Functions>(QUILL_LIBCRYPTO_FILE);
        if (table && table->OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
            qWarning() << "libcrypto could not be set up";
        return table;
    }();
    return opened ? &*opened : nullptr;
}

}  // namespace LibCrypto
