#pragma once

#include <qrencode.h>

#include "platform/SharedLibrary.h"

// The functions of the system's libqrencode that the launcher calls, opened at their first use rather than
// with the program: only a Microsoft sign-in shows a code.
#define QUILL_LIBQRENCODE_FUNCTIONS(X) \
    X(QRcode_encodeString)             \
    X(QRcode_free)

namespace LibQrencode {

QUILL_DECLARE_FUNCTION_TABLE(QUILL_LIBQRENCODE_FUNCTIONS)

}  // namespace LibQrencode
