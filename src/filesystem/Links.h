#pragma once

#include <QDebug>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <system_error>

#include "filesystem/TreeOperation.h"

class QLocalServer;
class QLocalSocket;

namespace FS {
struct LinkPair
{
    QString src;
    QString dst;
};

struct LinkResult
{
    QString src;
    QString dst;
    QString err_msg;
    int err_value = 0;
};

QDebug operator<<(QDebug debug, const LinkPair& pair);

enum class LinkKind { Hard, DirectorySymlink, FileSymlink };
// Hard links when asked; else a folder symbolic link for an existing folder and a file symbolic link otherwise.
LinkKind linkKindFor(const QString& src, bool useHardLinks);
// The text the link makers log before making a link of that kind.
QString linkKindLogText(LinkKind kind);
// Creates the link's parent folders, then the link; err is clear on success.
void makeLink(const LinkPair& pair, LinkKind kind, std::error_code& err);

// Starts the link helper for the named local server and blocks until it has ended.
using LinkHelperRunner = std::function<void(const QString& serverName, bool useHardLinks)>;
QString defaultLinkHelperPath();
// Long enough for a few hundred thousand links and a slow elevation prompt.
constexpr int LinkHelperTimeLimitMs = 120000;
// A helper still running after the time limit is killed, so a helper that hangs cannot hold the caller.
void runLinkHelper(const QString& program,
                   const QString& serverName,
                   bool useHardLinks,
                   int timeLimitMs = LinkHelperTimeLimitMs);

// Mirrors sources at destinations by links: in-process, or through the link helper program over a local
// socket (the privileged run, for systems where links need other rights than the launcher has).
class create_link final : public QObject, public TreeOperation<create_link>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(create_link)
public:
    create_link(const QString& src, const QString& dst, QObject* parent = nullptr);
    create_link(const QList<LinkPair>& pairs, QObject* parent = nullptr);
    ~create_link() override;

    create_link& setUseHardLinks(bool useHardLinks);
    create_link& setRecursive(bool recursive);
    create_link& setMaxDepth(int depth);
    create_link& setDebugLogging(bool logging);
    // How a privileged run starts the helper; by default the helper program beside the launcher.
    create_link& setHelperRunner(LinkHelperRunner runner);

    int linkedCount() const { return m_linked; }
    int plannedLinkCount() const { return static_cast<int>(m_links.size()); }
    QList<LinkPair> plannedLinks() const { return m_links; }
    QList<LinkResult> linkResults() const { return m_results; }

    using TreeOperation::operator();
    // Builds the link list for offset and, unless dryRun, makes the links in-process; stops at the first
    // failure.
    bool operator()(const QString& offset, bool dryRun = false);

    // Hands the link list to the helper; returns at once and ends with finishedPrivileged. The caller's
    // thread must run its event loop until then.
    void runPrivileged(const QString& offset = QString());
    // The same with a link list planned before, by another create_link or on another thread: no walk again.
    void runPrivileged(const QList<LinkPair>& plannedLinks);

signals:
    void fileLinked(const QString& srcName, const QString& dstName);
    void linkFailed(const QString& srcName, const QString& dstName, const QString& err_msg, int err_value);
    void finishedPrivileged(bool gotResults);

private:
    void make_link_list(const QString& offset);
    bool make_links();
    void startPrivileged();
    void sendRequest();
    void readResults();
    void helperExited();

    bool m_useHardLinks = false;
    QList<LinkPair> m_pairs;
    QList<LinkResult> m_results;
    QList<LinkPair> m_links;
    int m_linked = 0;
    bool m_debug = false;
    std::error_code m_error;
    QLocalServer* m_server = nullptr;
    QLocalSocket* m_helperSocket = nullptr;
    quint32 m_resultBlockSize = 0;
    bool m_resultsReceived = false;
    LinkHelperRunner m_helperRunner;
};
}  // namespace FS
