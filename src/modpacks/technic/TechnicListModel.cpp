/*
 * Builds the address for a search term, sends the request and turns the reply into Modpack rows.
 * searchWithTerm empties the list, lets searchUrl decide both the address and whether the answer
 * is one pack, and passes that choice by value to readAnswer, which parses without touching the
 * model. What it finds is appended to the emptied list. A reply that cannot be read gives an empty
 * list.
 */
#include "TechnicListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "modpacks/ModpackLogging.h"
#include "modpacks/PackDescription.h"
#include "modpacks/PackListReply.h"
#include "modplatform/technic/TechnicHosts.h"
#include "net/ApiDownload.h"
#include "net/NetContext.h"
#include "settings/SettingsObject.h"
#include "util/Json.h"

namespace Technic {
namespace {
// The logo's address and cache name: the slug with the suffix of the address's file name.
void setLogo(Modpack& pack, const QString& logoUrl)
{
    if (logoUrl == "null") {
        pack.logoUrl = "null";
        pack.logoName = "null";
        return;
    }
    pack.logoUrl = logoUrl;
    // QUrl::fileName leaves out the query, so slug "abc" with an address ending in "/logo.png?v=2"
    // gives "abc.png". A file name without a dot gives "abc." with nothing after it.
    const QString fileName = QUrl(logoUrl).fileName();
    const qsizetype dot = fileName.lastIndexOf('.');
    pack.logoName = pack.slug + '.' + (dot < 0 ? QString() : fileName.mid(dot + 1));
}

// The API's host with its port, when it names one.
QString apiAuthority(const QUrl& base)
{
    return base.port() < 0 ? base.host() : base.host() + ':' + QString::number(base.port());
}
}  // namespace

QString shortenedDescription(const QString& description)
{
    return Modpacks::shortenedDescription(description);
}

QList<Modpack> readSearchAnswer(const QJsonObject& root, bool single)
{
    QList<Modpack> found;
    if (!single) {
        // One entry without a name or slug throws and discards the packs read before it; a missing
        // icon is tolerated.
        for (const QJsonValue& value : Json::requireIsType<QJsonArray>(root, "modpacks")) {
            const QJsonObject object = Json::requireIsType<QJsonObject>(value, "modpacks");
            Modpack pack;
            pack.name = Json::requireIsType<QString>(object, "name");
            pack.slug = Json::requireIsType<QString>(object, "slug");
            if (pack.slug == "vanilla")
                continue;
            const QJsonValue icon = object.value("iconUrl");
            setLogo(pack, icon.isString() ? icon.toString() : QString("null"));
            pack.unfilled = false;
            found.append(pack);
        }
        return found;
    }
    // An error object is answered with no rows rather than an exception for the missing members.
    if (root.contains("error"))
        return found;
    Modpack pack;
    pack.name = Json::requireIsType<QString>(root, "displayName");
    // In a single-pack answer "name" is the slug and "displayName" the title; in a list "name" is
    // the title.
    pack.slug = Json::requireIsType<QString>(root, "name");
    if (root.contains("icon"))
        setLogo(pack, Json::requireIsType<QString>(Json::requireIsType<QJsonObject>(root, "icon"), "url"));
    else
        setLogo(pack, "null");
    pack.unfilled = false;
    found.append(pack);
    return found;
}

ListModel::ListModel(const Net::Context& net, const SettingsObject* settings, QObject* parent)
    : LoadedLogoPackList(net,
                         settings,
                         // A pack without a logo has the name "null", whose address is no address.
                         {"TechnicPacks", "Technic Icon Download %1", "screenshot-placeholder",
                          [](const Modpack& pack) { return pack.logoName; },
                          [](const Modpack& pack, const SettingsObject*) { return QUrl(pack.logoUrl); }},
                         parent)
    , m_search(net)
{}

QUrl ListModel::searchUrl(const QString& term, bool* single) const
{
    // The base has to end in a slash, because "trending" and "search" are put right behind it.
    const QString base = apiBaseUrl(m_net);
    const QString authority = apiAuthority(QUrl(base));
    const QString build = QUrl::toPercentEncoding(buildId());
    const QString packPrefix = authority + "/modpack/";
    QString address;
    // Stays true for the two pasted address forms and for "#slug"; the trending list and the text
    // search set it to false.
    bool one = true;
    if (term.isEmpty()) {
        address = QString("%1trending?build=%2").arg(base, build);
        one = false;
    } else if (term.startsWith("http://" + packPrefix)) {
        // A pasted plain-http pack address is asked for over https.
        address = QString("https://%1?build=%2").arg(term.mid(7), build);
    } else if (term.startsWith("https://" + packPrefix)) {
        address = QString("%1?build=%2").arg(term, build);
    } else if (term.startsWith('#')) {
        // Encoding the slug keeps it one path segment: "#a/b" asks for "a%2Fb".
        address = QString("https://%1%2?build=%3").arg(packPrefix, QUrl::toPercentEncoding(term.mid(1)), build);
    } else {
        // One query value, whatever the term holds: "&" or "#" in it cannot change the request.
        address = QString("%1search?build=%2&q=%3").arg(base, build, QUrl::toPercentEncoding(term));
        one = false;
    }
    const QString clientId = m_settings && m_settings->contains("TechnicClientID")
                                 ? m_settings->get("TechnicClientID").toString()
                                 : QString();
    // An ampersand fits since each form above already has a build parameter.
    if (!clientId.isEmpty())
        address += "&cid=" + QUrl::toPercentEncoding(clientId);
    if (single)
        *single = one;
    return QUrl(address, QUrl::TolerantMode);
}

void ListModel::searchWithTerm(const QString& term)
{
    // QString's == takes null and empty as equal, so isNull is compared too. The stored term
    // starts null: a first search for "" is sent, while one for a null term is skipped.
    if (term == m_currentTerm && term.isNull() == m_currentTerm.isNull())
        return;
    m_currentTerm = term;
    replacePacks({});
    bool single = false;
    const QUrl url = searchUrl(m_currentTerm, &single);
    m_search.start(
        "Technic::Search", Net::ApiDownload::makeByteArray(url),
        [single](const QByteArray& response) { return readAnswer(response, single); },
        [this](const QList<Modpack>& found) { appendPacks(found); });
}

QList<Modpack> ListModel::readAnswer(const QByteArray& response, bool single)
{
    const std::optional<QJsonDocument> document = Modpacks::parsePackListReply(response, "Technic");
    if (!document)
        return {};
    try {
        return readSearchAnswer(Json::requireObject(*document, "Document"), single);
    } catch (const Json::JsonException& e) {
        qCCritical(modpackLogC) << "Couldn't parse technic search results:" << e.cause();
        return {};
    }
}

}  // namespace Technic
