#pragma once

#include "util/Exception.h"

namespace Meta {
// A metadata file in a format this launcher does not know.
class ParseException : public Exception
{
public:
    using Exception::Exception;
};
}  // namespace Meta
