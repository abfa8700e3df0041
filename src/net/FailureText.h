#pragma once

#include <QNetworkReply>
#include <QString>
#include <QUrl>

// A failed request in the player's words: the host and what happened to the request. Qt's own text and the
// full address are no words for a player; they go to the log and, where a screen has room, to a details part.
namespace Net {
class NetRequest;

// What happened to a request, as a player tells it apart.
enum class FailureKind { Unreachable, TooSlow, Busy, Refused, NotFound, Unreadable };

// `httpStatus` is the reply's status, or 0 or less when none came.
FailureKind failureKind(QNetworkReply::NetworkError error, int httpStatus);

// The host as the player knows it: the address's host, or the file's name for an address without one.
QString hostOf(const QUrl& address);

// "<host> could not be reached." and the like.
QString whatHappened(FailureKind kind, const QUrl& address);

struct FailureText
{
    // For the screen.
    QString text;
    // Qt's text and the address, for the log and a details part.
    QString details;
};

// A reply that ended with `error`.
FailureText describeFailure(const QUrl& address,
                            QNetworkReply::NetworkError error,
                            int httpStatus,
                            const QString& qtText);
// What `request` ran into, after it failed; `doing` (such as "Could not download Sodium") leads the text when
// it is not empty.
FailureText describeFailure(const NetRequest& request, const QString& doing = QString());

// What the player was doing, then what happened: "Could not download Sodium: modrinth.com is busy…".
QString doingFailed(const QString& doing, const QString& happened);

// An answer that came but could not be read (not JSON, not the expected shape).
QString unreadableAnswer(const QUrl& address);
// An answer larger than the launcher takes from `address`.
QString tooLargeAnswer(const QUrl& address, qint64 maxSize);
}  // namespace Net
