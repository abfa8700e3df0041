/*
 * Calls the given runner on this thread and emits processExited once it has returned.
 */
#include "ExternalLinkFileProcess.h"

namespace FS {
ExternalLinkFileProcess::ExternalLinkFileProcess(const QString& serverName,
                                                 bool useHardLinks,
                                                 LinkHelperRunner runner,
                                                 QObject* parent)
    : QThread(parent), m_useHardLinks(useHardLinks), m_serverName(serverName), m_runner(std::move(runner))
{}

void ExternalLinkFileProcess::run()
{
    runLinkFile();
    // Emitted from the new thread, so with a default connection receivers living in another thread
    // get it through their event loop.
    emit processExited();
}

void ExternalLinkFileProcess::runLinkFile()
{
    m_runner(m_serverName, m_useHardLinks);
}
}  // namespace FS
