#include "LibCrypto.h"

namespace LibCrypto {

QUILL_DEFINE_FUNCTION_TABLE(QUILL_LIBCRYPTO_FUNCTIONS, QUILL_LIBCRYPTO_FILE)

}  // namespace LibCrypto
