/*
 * Wraps dlopen() and dlsym() and keeps the reason of a failure as text for the log. No destructor
 * closes the handle, so copies of the object may share it.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>
#include <QDebug>

namespace Platform {

SharedLibrary SharedLibrary::open(const char* fileName)
{
    SharedLibrary library;
    library.m_fileName = QString::fromLocal8Bit(fileName);
    // Its symbols stay out of the global scope: only the launcher's own table reaches them.
    library.m_handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library.m_handle) {
        // dlerror() may answer null, hence the fallback text.
        const char* why = dlerror();
        library.m_error = why ? QString::fromLocal8Bit(why) : library.m_fileName + " cannot be opened";
    }
    return library;
}

void* SharedLibrary::symbol(const char* name)
{
    // The error from open() stays untouched here, so the log still tells why the library is
    // absent.
    if (!m_handle)
        return nullptr;
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address)
        m_error = QString("%1 has no function %2").arg(m_fileName, QString::fromLatin1(name));
    return address;
}

void logUnavailableLibrary(const SharedLibrary& library)
{
    qWarning().noquote() << "A system library is not available:" << library.error();
}

}  // namespace Platform
