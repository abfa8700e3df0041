#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "platform/SharedLibrary.h"

// The functions of the system's libxml2 that the news reader calls, opened at their first use rather than
// with the program, whose start reads no news page. `xmlFree` is the library's variable holding its free
// function, so the table points at that variable: call it as `(*xmlFree)(pointer)`.
#define QUILL_LIBXML2_FUNCTIONS(X) \
    X(htmlReadMemory)              \
    X(xmlDocGetRootElement)        \
    X(xmlNodeGetContent)           \
    X(xmlFreeDoc)                  \
    X(xmlFree)

namespace LibXml2 {

QUILL_DECLARE_FUNCTION_TABLE(QUILL_LIBXML2_FUNCTIONS)

}  // namespace LibXml2
