/*
 * Shows the site's map or wiki in an embedded browser that is created on demand. reload is the
 * centre: it chooses between connect prompt and content, asks for the engine while there is no
 * browser page, and runs again once there is one. The map first loads an entry page; pageReady
 * then requests a ticket, and onTicketReply hands it to a script in that page, which opens the
 * live map. m_ticketReply marks the ticket request that still counts, so late answers are ignored.
 */
#include "QuillmereSitePage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "QuillmereResources.h"
#include "QuillmereWebProfile.h"
#include "SiteEngine.h"
#include "SiteLinkRules.h"
#include "community/session/CappedReply.h"
#include "community/session/QuillmereOrigin.h"
#include "community/session/QuillmereSession.h"
#include "platform/DesktopServices.h"

namespace {
// A ticket with 63 digits or with an upper-case letter does not match and is treated as a failure.
const QRegularExpression mapTicketPattern("^[0-9a-f]{64}$");
constexpr const char* mapEntryPath = "/launcher/map";

// Runs on the map's entry page only: trades the one-time ticket for the site's web session, then opens the
// live map. A failure shows the site's own error text.
constexpr const char* mapTicketScript = R"((function (origin, ticket) {
  if (window.location.origin !== origin || window.location.pathname !== "/launcher/map")
    return;
  fetch("/api/launcher/v1/map/session", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    credentials: "same-origin",
    redirect: "error",
    body: JSON.stringify(ticket)
  }).then(function (response) {
    if (!response.ok)
      throw new Error("map session refused");
    window.location.replace("/carte/");
  }).catch(function () {
    document.body.textContent = document.body.dataset.loadError || "";
  });
}).apply(null, %1);)";

// What the player asks for off the site goes to their browser, and only over https.
void openSiteLinkInBrowser(const QUrl& address)
{
    if (SiteLinkRules::mayOpenInBrowser(address))
        DesktopServices::openUrl(address);
}
}  // namespace

QuillmereSitePage::QuillmereSitePage(Section section,
                                     QuillmereSession* session,
                                     QuillmereWebProfile* profile,
                                     QWidget* parent)
    : QWidget(parent)
    , m_section(section)
    , m_session(session)
    , m_profile(profile)
    , m_layout(new QVBoxLayout(this))
    , m_connect(new QPushButton(this))
    , m_refresh(new QPushButton(this))
    , m_back(new QPushButton(this))
    , m_status(new QLabel(this))
{
    Quillmere::registerResources();
    m_connect->setObjectName("siteConnect");
    m_refresh->setObjectName("siteRefresh");
    m_back->setObjectName("siteBack");
    m_status->setObjectName("siteStatus");
    m_status->setWordWrap(true);
    m_status->hide();

    m_layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_connect);
    buttons->addWidget(m_refresh);
    buttons->addStretch();
    m_layout->addLayout(buttons);
    m_layout->addWidget(m_status);
    // Holds the buttons at the top while there is no view; ensureView inserts the view ahead of
    // it.
    m_layout->addStretch();

    connect(m_connect, &QPushButton::clicked, m_session, &QuillmereSession::start);
    connect(m_refresh, &QPushButton::clicked, this, &QuillmereSitePage::reload);
    connect(m_back, &QPushButton::clicked, this, [this] { evaluate("history.back()"); });
    connect(m_session, &QuillmereSession::credentialsChanged, this, [this] {
        // The wiki is shown without a token, so a change of credentials does not concern it.
        if (m_section == Wiki)
            return;
        // A map loaded under the former credentials no longer counts. A page that is closed and
        // has no browser yet waits for openedImpl to load it.
        m_loaded = false;
        if (m_opened || m_page)
            reload();
    });
    setFrench(true);
}

QuillmereSitePage::~QuillmereSitePage()
{
    // The pointer is cleared before the abort because finished can be emitted within it;
    // onTicketReply then returns early instead of reporting a failure on a page being destroyed.
    if (QNetworkReply* reply = m_ticketReply) {
        m_ticketReply = nullptr;
        reply->abort();
    }
    // The view goes before its page, and the page before the widgets and long before the profile.
    delete m_view;
    m_page.reset();
}

QString QuillmereSitePage::text(const char* french, const char* english) const
{
    return QString::fromUtf8(m_french ? french : english);
}

QString QuillmereSitePage::id() const
{
    return m_section == Map ? "map" : "wiki";
}

QString QuillmereSitePage::displayName() const
{
    return m_section == Map ? text("Carte", "Map") : QString("Wiki");
}

QIcon QuillmereSitePage::icon() const
{
    return QIcon(":/quillmere/icon.png");
}

void QuillmereSitePage::openedImpl()
{
    m_opened = true;
    if (!m_loaded)
        reload();
    else
        ensureView();
}

void QuillmereSitePage::closedImpl()
{
    m_opened = false;
}

void QuillmereSitePage::setFrench(bool french)
{
    // Compared before the member is overwritten. The texts are set even without a change, since
    // the constructor relies on this call to fill in the buttons.
    const bool changed = french != m_french;
    m_french = french;
    m_connect->setText(text("Connecter Discord", "Connect Discord"));
    m_refresh->setText(text("Actualiser", "Refresh"));
    m_back->setText(text("Retour", "Back"));
    if (changed && m_opened)
        reload();
}

void QuillmereSitePage::setStatus(const QString& status)
{
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

void QuillmereSitePage::reload()
{
    // A ticket asked for by an earlier load must not be used in the new one, so it is given up
    // first, with the pointer cleared before the abort as in the destructor.
    if (QNetworkReply* reply = m_ticketReply) {
        m_ticketReply = nullptr;
        reply->abort();
    }
    const bool ready = m_section == Wiki || m_session->hasToken();
    m_connect->setVisible(!ready);
    m_refresh->setVisible(ready);
    m_back->setVisible(m_section == Wiki);
    if (!ready) {
        // Hiding the view would leave the live map running behind it, so the page is also sent to
        // a blank address.
        if (m_page)
            navigate(QUrl("about:blank"));
        if (m_view)
            m_view->hide();
        setStatus(text("Connectez Discord pour afficher la carte en direct.", "Connect Discord to view the live map."));
        return;
    }
    setStatus(text("Chargement…", "Loading…"));
    if (!m_page) {
        // Loads again once the browser is there.
        requestBrowser();
        return;
    }
    // Makes no view while the page is closed, which is why m_view is tested afterwards.
    ensureView();
    if (m_view)
        m_view->show();
    // For the map in French this ends in /launcher/map?lang=fr, whose path is the entry path
    // pageReady waits for.
    QUrl address(m_session->origin().toString() + "/launcher/" + id());
    address.setQuery(QString("lang=") + (m_french ? "fr" : "en"));
    navigate(address);
    // Set when the load starts, so closing and reopening the page keeps its content instead of
    // loading it again.
    m_loaded = true;
}

void QuillmereSitePage::requestBrowser()
{
    if (!m_profile) {
        pageFailed();
        return;
    }
    // Several reloads can come while the engine starts; one callback is enough, as the reload it
    // makes reads the section, token and language of that moment.
    if (m_awaitingEngine)
        return;
    // Set before the call, so that a callback run at once would still leave the flag cleared.
    m_awaitingEngine = true;
    m_profile->whenEngineReady(this, [this](SiteEngine* engine) {
        m_awaitingEngine = false;
        if (!engine || !createBrowser(engine)) {
            pageFailed();
            return;
        }
        reload();
    });
}

bool QuillmereSitePage::createBrowser(SiteEngine* engine)
{
    const QUrl origin = m_session->origin();
    SiteBrowser::Rules rules;
    // The page stays on the community origin and frames of other sites stay empty; a link the player follows
    // off it, or a window the player opens, goes to the browser.
    rules.mayNavigate = [origin](const QUrl& address, bool) { return SiteLinkRules::mayShow(address, origin); };
    rules.playerRequested = openSiteLinkInBrowser;
    // The address is the page's own, read when its main frame finished, not what a script claims.
    rules.loadFinished = [this](bool ok) {
        // A failed load is not reported on a map without a token, where it would overwrite the
        // prompt to connect.
        if (ok)
            pageReady(m_page->url());
        else if (m_section == Wiki || m_session->hasToken())
            pageFailed();
    };
    m_page = engine->createBrowser(std::move(rules));
    return m_page != nullptr;
}

void QuillmereSitePage::ensureView()
{
    // Callable at any time: the view is made once, and only when the page is open and a browser
    // page exists.
    if (!m_opened || !m_page || m_view)
        return;
    m_view = m_page->createView(this);
    m_view->setObjectName("siteView");
    // Index 2 lies after the button row and the status and before the closing stretch.
    m_layout->insertWidget(2, m_view, 1);
}

void QuillmereSitePage::navigate(const QUrl& address)
{
    if (!m_page)
        return;
    // pageReady moves m_current along with the page. Once the live map is open, Refresh therefore
    // finds a different address and loads the entry page anew, which fetches a fresh ticket.
    if (address == m_current) {
        m_page->reload();
        return;
    }
    m_current = address;
    m_page->load(address);
}

bool QuillmereSitePage::evaluate(const QString& script)
{
    if (!m_page)
        return false;
    m_page->runJavaScript(script);
    return true;
}

void QuillmereSitePage::pageFailed()
{
    setStatus(
        text("La page n’a pas pu se charger. Réessayez avec Actualiser.", "The page could not load. Try Refresh."));
}

void QuillmereSitePage::pageReady(const QUrl& address)
{
    if (!Quillmere::isOnOrigin(address, m_session->origin()))
        return;
    m_current = address;
    const QString path = address.path(QUrl::FullyDecoded);
    // For the map, a path under /carte/ means the ticket exchange is over and the live map has
    // loaded.
    if (m_section == Wiki || path.startsWith("/carte/")) {
        setStatus({});
        return;
    }
    // If the entry page finishes loading again while a ticket is on its way, no second one is
    // requested.
    if (path != mapEntryPath || m_ticketReply)
        return;
    QNetworkReply* reply = m_session->mapTicket();
    if (!reply)
        return;
    m_ticketReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onTicketReply(reply); });
}

QString QuillmereSitePage::ticketFromReply(const QByteArray& body)
{
    // Invalid JSON, a missing field and a value that is no string all come out as an empty ticket,
    // which the caller treats as a failure.
    const QJsonValue ticket = QJsonDocument::fromJson(body).object().value("ticket");
    return ticket.isString() && mapTicketPattern.match(ticket.toString()).hasMatch() ? ticket.toString() : QString();
}

void QuillmereSitePage::onTicketReply(QNetworkReply* reply)
{
    reply->deleteLater();
    if (m_ticketReply != reply)
        return;
    m_ticketReply = nullptr;
    const auto body = Quillmere::cappedBody(reply, QuillmereSession::maxBodySize);
    // The token is checked again because it may have gone while the request was running.
    if (!m_session->hasToken() || reply->error() != QNetworkReply::NoError || !body) {
        pageFailed();
        return;
    }
    const QString ticket = ticketFromReply(*body);
    if (ticket.isEmpty()) {
        pageFailed();
        return;
    }
    // Only while the top frame is still the map's entry page on the site.
    const QUrl shown = m_page ? m_page->url() : QUrl();
    if (!Quillmere::isOnOrigin(shown, m_session->origin()) || shown.path(QUrl::FullyDecoded) != mapEntryPath) {
        pageFailed();
        return;
    }
    // The array becomes the argument list of apply: its first element arrives as origin, its
    // second as the ticket object that the script posts. Writing it as JSON takes care of quoting
    // inside the script.
    const QJsonArray arguments{m_session->origin().toString(), QJsonObject{{"ticket", ticket}}};
    const QString script = QString::fromLatin1(mapTicketScript)
                               .arg(QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
    if (!evaluate(script)) {
        pageFailed();
        return;
    }
    // Handing over the script ends this side's part; if the exchange then fails, the script writes
    // the error into the page itself.
    setStatus({});
}
