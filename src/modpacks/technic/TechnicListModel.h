#pragma once

#include <QString>

#include "modpacks/LoadedLogoPackList.h"
#include "modpacks/PackListRequest.h"
#include "modpacks/technic/TechnicModpack.h"

namespace Technic {

// The Technic packs of one search: trending, by text, or the one pack a "#slug" or a pasted pack address
// names; logos are fetched into the download cache as rows are painted.
class ListModel final : public Modpacks::LoadedLogoPackList<Technic::Modpack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListModel)
public:
    // `net` (with its download cache) outlives the model; `settings` gives "TechnicClientID" and may be null.
    ListModel(const Net::Context& net, const SettingsObject* settings, QObject* parent = nullptr);

    void searchWithTerm(const QString& term);
    // The running search, else null.
    NetJob::Ptr activeSearchJob() const { return m_search.job(); }

    // The address a search for `term` asks, and whether the answer is one pack.
    QUrl searchUrl(const QString& term, bool* single = nullptr) const;

private:
    // On the pool: the packs of a search reply; none when it is unreadable.
    static QList<Modpack> readAnswer(const QByteArray& response, bool single);

    QString m_currentTerm;
    Modpacks::PackListRequest m_search;
};

// The packs of a search answer: a list (`single` false) or one pack; "vanilla" is left out. Throws
// Json::JsonException at the first required member that is missing or mistyped.
QList<Modpack> readSearchAnswer(const QJsonObject& root, bool single);

// The tool tip of a description (the shortening all pack lists share).
QString shortenedDescription(const QString& description);

}  // namespace Technic
