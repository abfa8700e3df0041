#pragma once

#include <QElapsedTimer>
#include <QFlags>
#include <QList>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "net/HeaderProxy.h"
#include "net/Sink.h"
#include "tasks/Task.h"

class QNetworkAccessManager;

namespace Net {
class Context;

// One HTTP transfer run as a task. Each attempt asks the sink whether it is needed at all, sends the
// request with the user agent, the proxies' headers and a time-out, streams every chunk into the sink and
// lets the sink finalise the result. Rate-limited answers are waited out when asked to, redirects are
// followed under strict rules, and the whole runs on the event loop of the GUI thread.
class NetRequest : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetRequest)
public:
    using Ptr = shared_qobject_ptr<NetRequest>;

    // SpareCopy: a cached file whose data the caller places elsewhere too; the cache puts it on disk with its
    // next index save only, so nothing on the download's path waits for it.
    enum class Option { NoOptions = 0, AcceptLocalFiles = 1, MakeEternal = 2, AutoRetry = 4, SpareCopy = 8 };
    Q_DECLARE_FLAGS(Options, Option)

    // Redirects followed by one attempt before it fails.
    static constexpr int maxRedirects = 10;

    NetRequest();
    ~NetRequest() override;

    // Validators go to the sink, so add them after the sink is set. Null is ignored.
    void addValidator(Validator* validator);
    void addHeaderProxy(HeaderProxy* proxy);
    // The launcher's answers (user agent, time-out, host rules, cache) and its network; not owned, it must
    // outlive the request. A request that was given none fails when started.
    void setContext(const Context& context);
    const Context* context() const { return m_context; }
    // Another network than the context's; call after setContext.
    void setNetwork(QNetworkAccessManager* network) { m_network = network; }
    // A file the request fetched may then reach its place after the request has ended, with the queue's job.
    void setCommitQueue(CommitQueue* queue);
    QNetworkAccessManager* network() const { return m_network; }
    void enableAutoRetry(bool enable);
    Options options() const { return m_options; }
    // Where the request logs. The body of a failed reply goes there only, below warning level, so a category
    // that shows only warnings (as the one of requests carrying credentials does) keeps it out of the log.
    void setLogCategory(const QLoggingCategory& (*category)()) { m_logCategory = category; }

    // Where the request goes at its first failure, once, instead of failing: a second address of the same
    // file, checked by the same validators. Set before the request starts.
    void setFallbackUrl(const QUrl& url) { m_fallbackUrl = url; }

    QUrl url() const { return m_url; }
    // The HTTP status of the last reply, -1 before the first.
    int replyStatusCode() const;
    QString errorString() const;
    QNetworkReply::NetworkError error() const;

    bool canAbort() const override { return true; }
    // The end of this request is reported only after `previous` has ended, so a job that starts a request
    // while the one before is still finishing keeps reporting them in order.
    void reportAfter(Task* previous) { m_reportAfter = previous; }

Q_SIGNALS:
    // The reply has ended and what is left (the checks, the hand-off of the file) needs no network. With a
    // listener, that rest runs from the event loop, after whatever the listener sent meanwhile has left.
    void transferEnded();

public Q_SLOTS:
    bool abort() override;

protected Q_SLOTS:
    void onProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadError(QNetworkReply::NetworkError error);
    void sslErrors(const QList<QSslError>& errors);
    void downloadFinished();
    void downloadReadyRead();
    void executeTask() override;

protected:
    // Sends the prepared request on network(). A kind that cannot produce a reply fails the request itself
    // (through failWithoutReply) and returns null.
    virtual QNetworkReply* getReply(QNetworkRequest& request) = 0;
    // Set by a followed 303: the next attempt is a plain GET.
    bool redirectedToGet() const { return m_redirectToGet; }
    void failWithoutReply(const QString& reason);
    void failWithSinkReason();

    void setSink(Sink* sink);
    Sink* sink() const { return m_sink.get(); }
    void setUrl(const QUrl& url) { m_url = url; }
    void setOptions(Options options) { m_options = options; }

private:
    const QLoggingCategory& logCategory() const { return m_logCategory(); }
    QString uidText() const;
    void handleAutoRetry(qint64 seconds);
    void armTransferTimeout();
    void transferTimedOut();
    bool handleRedirect();
    void applySafeHeaders(QNetworkRequest& request) const;
    // Once the sink has prepared: asks it whether the attempt is needed and sends the request.
    void startAttempt();
    void report(Task::State outcome, const QString& reason = QString());
    // The reply's failure in the player's words; Qt's text and the address go to the log.
    QString replyFailureText() const;
    // What a reply that ended with its transfer still running leaves to do: its last bytes and the sink's end.
    void finishTransfer();
    // The end of an attempt whose sink finished off this thread.
    void sinkFinishedLate(Task::State outcome);
    void endWithSinkOutcome(Task::State outcome);
    // Keeps what callers may still ask of the reply and lets it go.
    void releaseReply();

    std::unique_ptr<Sink> m_sink;
    Options m_options;
    const QLoggingCategory& (*m_logCategory)();
    QElapsedTimer m_attemptTimer;
    // Since the size and speed text last changed; invalid before the first of an attempt.
    QElapsedTimer m_sinceDetails;
    // The transfer time-out is kept here: Qt's own re-arms its timer through a queued call, a wake-up of the
    // event loop, on every progress signal.
    QTimer m_transferTimer;
    QElapsedTimer m_sinceTransfer;
    int m_transferTimeoutMs = 0;
    qint64 m_bytesAtAttemptStart = 0;
    const Context* m_context = nullptr;
    QPointer<QNetworkAccessManager> m_network;
    // Owned by the network manager too, which may go first.
    QPointer<QNetworkReply> m_reply;
    // Whether the reply's headers were asked if its body may outgrow the buffer: they are looked at once.
    bool m_readBufferChosen = false;
    // The sink had no room for more of the body: it calls back once the disk has taken some.
    bool m_bodyWaitsForDisk = false;
    struct EndedReply
    {
        int statusCode = -1;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
    };
    QPointer<Task> m_reportAfter;
    // What the last reply said, once it is released.
    EndedReply m_endedReply;
    QByteArray m_errorBody;
    QUrl m_url;
    // The first address: headers with keys stay with its scheme, host and port.
    QUrl m_originUrl;
    // Taken at the first failure; empty after.
    QUrl m_fallbackUrl;
    QList<std::shared_ptr<HeaderProxy>> m_headerProxies;
    int m_retryCount = 0;
    QTimer m_retryTimer;

    // Where the current attempt stands; reported once the reply has finished.
    Task::State m_outcome = Task::State::Inactive;
    // A reason that replaces the reply's error text (rate limit, sink write, redirect refusal).
    QString m_failReasonOverride;
    int m_redirectCount = 0;
    bool m_followingRedirect = false;
    bool m_redirectToGet = false;
};
}  // namespace Net

Q_DECLARE_OPERATORS_FOR_FLAGS(Net::NetRequest::Options)
