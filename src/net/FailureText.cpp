/*
 * Turns a failed request into a sentence for the player and a details string for the log. The
 * error and status are first sorted into a FailureKind, and the kind then picks the sentence
 * around the host's name. A request that failed without a reply error skips the sorting and keeps
 * its own reason.
 */
#include "net/FailureText.h"

#include <QCoreApplication>

#include "net/NetRequest.h"
#include "util/StringUtils.h"

namespace Net {
namespace {
// The context string is the key the translations are looked up by, so changing it loses them.
QString text(const char* source)
{
    return QCoreApplication::translate("Net::FailureText", source);
}
}  // namespace

FailureKind failureKind(QNetworkReply::NetworkError error, int httpStatus)
{
    // The status says more than Qt's grouping of it.
    if (httpStatus >= 400) {
        if (httpStatus == 404 || httpStatus == 410)
            return FailureKind::NotFound;
        // Must come before the test for 500 and up, which would otherwise take 504 as Busy. So 504
        // gives TooSlow, 503 gives Busy and 403 falls through to Refused.
        if (httpStatus == 408 || httpStatus == 504)
            return FailureKind::TooSlow;
        if (httpStatus == 429 || httpStatus >= 500)
            return FailureKind::Busy;
        return FailureKind::Refused;
    }
    // Reached with any status below 400 too: a 200 whose transfer was then cancelled ends as
    // TooSlow.
    switch (error) {
        // A transfer that stopped sending is given up by aborting its reply.
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::ProxyTimeoutError:
            return FailureKind::TooSlow;
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::ContentGoneError:
            return FailureKind::NotFound;
        case QNetworkReply::InternalServerError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
        case QNetworkReply::OperationNotImplementedError:
            return FailureKind::Busy;
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::UnknownContentError:
            return FailureKind::Refused;
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::TooManyRedirectsError:
            return FailureKind::Unreadable;
        // Refused connections and unknown hosts land here, and so would NoError, so callers ask
        // only about replies that failed.
        default:
            return FailureKind::Unreachable;
    }
}

QString hostOf(const QUrl& address)
{
    const QString host = address.host();
    // A local path ending in mods/a.jar has no host and gives "a.jar".
    return host.isEmpty() ? address.fileName() : host;
}

QString whatHappened(FailureKind kind, const QUrl& address)
{
    const QString host = hostOf(address);
    switch (kind) {
        case FailureKind::Unreachable:
            return text("%1 could not be reached.").arg(host);
        case FailureKind::TooSlow:
            return text("%1 took too long to answer.").arg(host);
        case FailureKind::Busy:
            return text("%1 is busy or having trouble; try again later.").arg(host);
        case FailureKind::Refused:
            return text("%1 refused the request.").arg(host);
        case FailureKind::NotFound:
            return text("%1 does not have what was asked for.").arg(host);
        case FailureKind::Unreadable:
            return unreadableAnswer(address);
    }
    // The switch has no default, so a compiler can warn when a new kind is not handled; only a
    // value outside the enum gets here.
    return text("%1 could not be reached.").arg(host);
}

FailureText describeFailure(const QUrl& address,
                            QNetworkReply::NetworkError error,
                            int httpStatus,
                            const QString& qtText)
{
    // The details go to the log, so the address loses its user info first.
    return {whatHappened(failureKind(error, httpStatus), address),
            qtText + " (" + address.toString(QUrl::RemoveUserInfo) + ')'};
}

FailureText describeFailure(const NetRequest& request, const QString& doing)
{
    // Without a reply error the request failed on its own side (a check, a write), in words already.
    FailureText described =
        request.error() == QNetworkReply::NoError
            ? FailureText{request.failReason(), request.url().toString(QUrl::RemoveUserInfo)}
            : describeFailure(request.url(), request.error(), request.replyStatusCode(), request.errorString());
    if (!doing.isEmpty())
        described.text = doingFailed(doing, described.text);
    return described;
}

QString doingFailed(const QString& doing, const QString& happened)
{
    // Both texts go in with one arg() call: in two calls, a "%2" inside `doing` would be taken for
    // the second placeholder.
    return text("%1: %2").arg(doing, happened);
}

QString unreadableAnswer(const QUrl& address)
{
    return text("%1 answered with something unreadable.").arg(hostOf(address));
}

QString tooLargeAnswer(const QUrl& address, qint64 maxSize)
{
    return text("The answer from %1 is larger than %2.")
        .arg(hostOf(address), StringUtils::humanReadableFileSize(double(maxSize)));
}
}  // namespace Net
