#include "LibCmark.h"

namespace LibCmark {

QUILL_DEFINE_FUNCTION_TABLE(QUILL_LIBCMARK_FUNCTIONS, QUILL_LIBCMARK_FILE)

}  // namespace LibCmark
