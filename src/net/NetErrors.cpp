/*
 * Sorts Qt's network errors into two nested sets: a server failure is also an application error,
 * while connection problems such as HostNotFoundError are in neither. Both public checks are plain
 * lookups in these sets.
 */
#include "NetErrors.h"

#include <QSet>

namespace Net {
namespace {
const QSet<QNetworkReply::NetworkError>& netServerErrors()
{
    // Built on the first call and then shared, so a lookup copies nothing.
    static const QSet<QNetworkReply::NetworkError> errors = {
        QNetworkReply::InternalServerError, QNetworkReply::OperationNotImplementedError,
        QNetworkReply::ServiceUnavailableError, QNetworkReply::UnknownServerError};
    return errors;
}

const QSet<QNetworkReply::NetworkError>& netApplicationErrors()
{
    // Made as a union, so a code added to the server set counts here too. ServiceUnavailableError
    // passes both checks, ContentNotFoundError just isApplicationError.
    static const QSet<QNetworkReply::NetworkError> errors =
        netServerErrors() + QSet<QNetworkReply::NetworkError>{QNetworkReply::ContentAccessDenied,
                                                              QNetworkReply::ContentOperationNotPermittedError,
                                                              QNetworkReply::ContentNotFoundError,
                                                              QNetworkReply::AuthenticationRequiredError,
                                                              QNetworkReply::ContentConflictError,
                                                              QNetworkReply::ContentGoneError,
                                                              QNetworkReply::UnknownContentError,
                                                              QNetworkReply::ProtocolInvalidOperationError,
                                                              QNetworkReply::ProxyAuthenticationRequiredError};
    return errors;
}
}  // namespace

bool isServerError(QNetworkReply::NetworkError error)
{
    return netServerErrors().contains(error);
}

bool isApplicationError(QNetworkReply::NetworkError error)
{
    return netApplicationErrors().contains(error);
}
}  // namespace Net
