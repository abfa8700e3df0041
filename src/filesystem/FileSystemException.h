#pragma once

#include "util/Exception.h"

namespace FS {
// Thrown by the whole-file helpers; the message names the path and the system's error.
class FileSystemException : public ::Exception
{
public:
    using Exception::Exception;
};
}  // namespace FS
