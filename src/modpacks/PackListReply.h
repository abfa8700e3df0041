#pragma once

#include <QByteArray>
#include <QJsonDocument>

#include <optional>

namespace Modpacks {

// A pack list reply as a document; a reply that is no JSON is logged under the name of its `source` and
// gives nothing.
std::optional<QJsonDocument> parsePackListReply(const QByteArray& body, const char* source);

}  // namespace Modpacks
