#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <stop_token>

#include "modplatform/ModIndex.h"
#include "modplatform/ResourceAPI.h"

// Reads the replies of the generic platform requests through one client's readers. A malformed element is
// logged and skipped or ends the reading, as each reply says; nothing escapes as an exception.
class PlatformReplyReader final
{
public:
    explicit PlatformReplyReader(const ResourceAPI& api) : m_api(api) {}

    // The reply as JSON; on a parse error two warnings (`context`, the offset and the parser's text, then the
    // bytes) and nothing, the player's words in `error`: that the host of `from` answered something unreadable.
    static std::optional<QJsonDocument> parse(const QByteArray& reply,
                                              const char* context,
                                              QString* error,
                                              const QUrl& from = QUrl());

    // The projects of a search reply in reply order; a hit the reader refuses is skipped.
    QList<ModPlatform::IndexedPack::Ptr> searchHits(QJsonDocument& document) const;
    // The usable versions newest first; one without a project id takes `packId`. A version the reader refuses
    // ends the walk with those read so far, as a stop asked through `stop` does. Safe on any thread: it touches
    // only its arguments.
    QList<ModPlatform::IndexedVersion> versions(const QJsonDocument& document,
                                                const QVariant& packId,
                                                ModPlatform::ResourceType type,
                                                std::stop_token stop = {}) const;
    // Fills the project (and its extra data) from a project reply, with or without a "data" wrapper; a
    // reading error leaves the record as far as it was filled.
    void projectInfo(const QJsonDocument& document, ModPlatform::IndexedPack& pack) const;
    // The newest candidate that suits the loader; a fresh record when none does.
    ModPlatform::IndexedVersion dependencyVersion(const QJsonDocument& document,
                                                  const ResourceAPI::DependencySearchArgs& args) const;

private:
    const ResourceAPI& m_api;
};
