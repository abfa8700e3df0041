/*
 * Defines the function table LibXml2.h declares, from the same list.
 */
#include "LibXml2.h"

namespace LibXml2 {

QUILL_DEFINE_FUNCTION_TABLE(QUILL_LIBXML2_FUNCTIONS, QUILL_LIBXML2_FILE)

}  // namespace LibXml2
