#pragma once

#include <QCoreApplication>
#include <QList>
#include <QLocalSocket>

#include "filesystem/Links.h"

// The link helper: joins the launcher's local server, reads one list of path pairs, makes one link per
// pair and answers with one result per pair.
class FileLinkApp final : public QCoreApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileLinkApp)
public:
    enum Status { Starting, Failed, Succeeded, Initialized };

    FileLinkApp(int& argc, char** argv);
    ~FileLinkApp() override;

    Status status() const { return m_status; }

private:
    void joinServer(const QString& server);
    void readPathPairs();
    void runLink();
    void sendResults();
    void socketError(QLocalSocket::LocalSocketError error);

    Status m_status = Starting;
    bool m_useHardLinks = false;
    QLocalSocket m_socket;
    bool m_connected = false;
    quint32 m_blockSize = 0;
    QList<FS::LinkPair> m_linksToMake;
    QList<FS::LinkResult> m_results;
};
