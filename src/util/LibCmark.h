#pragma once

#include <cmark.h>

#include "platform/SharedLibrary.h"

// The functions of the system's cmark that the launcher calls, opened at their first use rather than with the
// program, whose start rarely renders Markdown.
#define QUILL_LIBCMARK_FUNCTIONS(X) \
    X(cmark_parse_document)         \
    X(cmark_render_html)            \
    X(cmark_node_free)              \
    X(cmark_node_get_type)          \
    X(cmark_node_get_url)           \
    X(cmark_node_set_url)           \
    X(cmark_iter_new)               \
    X(cmark_iter_next)              \
    X(cmark_iter_get_node)          \
    X(cmark_iter_free)

namespace LibCmark {

QUILL_DECLARE_FUNCTION_TABLE(QUILL_LIBCMARK_FUNCTIONS)

}  // namespace LibCmark
