#include "LibQrencode.h"

namespace LibQrencode {

QUILL_DEFINE_FUNCTION_TABLE(QUILL_LIBQRENCODE_FUNCTIONS, QUILL_LIBQRENCODE_FILE)

}  // namespace LibQrencode
