/*
 * Parses a pack list body into a JSON document; on a parse error it logs the offset, the reason
 * and the whole body, and the caller gets an empty optional to test for.
 */
#include "PackListReply.h"

#include "modpacks/ModpackLogging.h"

namespace Modpacks {

std::optional<QJsonDocument> parsePackListReply(const QByteArray& body, const char* source)
{
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(modpackLogC) << "Error while parsing JSON response from" << source << "at" << parseError.offset
                               << "reason:" << parseError.errorString();
        qCWarning(modpackLogC) << body;
        return std::nullopt;
    }
    return document;
}

}  // namespace Modpacks
