#pragma once

#include <QNetworkReply>

// Tell a refusal by a service from a server failure or a connection problem.
namespace Net {
// The server failed (5xx-like answers).
bool isServerError(QNetworkReply::NetworkError error);
// The service answered and refused, or failed: server errors, content errors and proxy authentication.
bool isApplicationError(QNetworkReply::NetworkError error);
}  // namespace Net
