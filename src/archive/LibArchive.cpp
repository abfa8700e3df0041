/*
 * Defines the libarchive function table and the process's one umask mutex.
 */
#include "LibArchive.h"

namespace LibArchive {

QUILL_DEFINE_FUNCTION_TABLE(QUILL_LIBARCHIVE_FUNCTIONS, QUILL_LIBARCHIVE_FILE)

QMutex& umaskMutex()
{
    static QMutex mutex;
    return mutex;
}

}  // namespace LibArchive
