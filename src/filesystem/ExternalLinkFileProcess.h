#pragma once

#include <QThread>

#include "filesystem/Links.h"

namespace FS {
// Runs the link helper on a thread of its own, so the caller's thread keeps serving the helper's socket.
class ExternalLinkFileProcess final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExternalLinkFileProcess)
public:
    ExternalLinkFileProcess(const QString& serverName,
                            bool useHardLinks,
                            LinkHelperRunner runner,
                            QObject* parent = nullptr);

    void run() override;
    void runLinkFile();

signals:
    void processExited();

private:
    bool m_useHardLinks;
    QString m_serverName;
    LinkHelperRunner m_runner;
};
}  // namespace FS
