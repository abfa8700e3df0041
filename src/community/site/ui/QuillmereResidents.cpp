/*
 * Polls the session for the resident list, keeps it as one state and one map from name to
 * presence, and rebuilds the summary and face labels from these in render. The constructor, a
 * timer and a change of credentials ask for the list; onResidentsReply redraws only when state or
 * map differ. Labels start as initials and get their picture from the cache or from a request that
 * fills it. m_reply marks the one list request whose answer still counts.
 */
#include "QuillmereResidents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QTimer>

#include "QuillmereAppearance.h"
#include "QuillmereFeed.h"
#include "QuillmereWordmark.h"
#include "community/session/CappedReply.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ResidentsReply.h"

namespace {
constexpr int residentFaceTimeoutMs = 10000;
constexpr int residentFaceSize = 34;

const char* const residentsSheet =
    "#quillmereResidents { background: @surface; }"
    "#quillmereResidents QLabel { color: @muted; font-size: 12px; }"
    "#quillmereResidents QLabel#residentPageTitle { color: @text; font-size: 23px; font-weight: 600; }"
    "#quillmereResidents QScrollArea { border: none; background: @surface; }"
    "#quillmereResidents QLabel[residentFace=\"true\"] { background: @panel; border: 1px solid @border; "
    "border-radius: 4px; }"
    "#quillmereResidents QLabel[residentFace=\"true\"][online=\"true\"] { border-color: @navGreenBorder; "
    "background: @greenPanel; }";
}  // namespace

QuillmereResidents::QuillmereResidents(QuillmereSession* session,
                                       QNetworkAccessManager* network,
                                       const QUrl& faceService,
                                       QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_network(network)
    , m_faceService(faceService)
    , m_pageTitle(new QLabel(this))
    , m_summary(new QLabel(this))
{
    setObjectName("quillmereResidents");
    m_pageTitle->setObjectName("residentPageTitle");
    m_pageTitle->setTextFormat(Qt::PlainText);
    m_summary->setObjectName("residentSummary");

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 0);
    layout->setSpacing(0);
    auto* wordmark = new QuillmereWordmark(this, 200);
    wordmark->setObjectName("workspaceWordmark");
    layout->addWidget(wordmark, 0, Qt::AlignVCenter);
    layout->addSpacing(16);
    layout->addWidget(m_pageTitle, 0, Qt::AlignVCenter);
    layout->addSpacing(12);
    auto* scroll = new QScrollArea(this);
    auto* row = new QWidget(scroll);
    m_faces = new QHBoxLayout(row);
    m_faces->setContentsMargins(0, 0, 0, 0);
    m_faces->setSpacing(5);
    // Keeps the row at least as wide as its faces, so a long list scrolls sideways instead of
    // being squeezed into the visible width.
    m_faces->setSizeConstraint(QLayout::SetMinimumSize);
    // Faces line up at the right end.
    m_faces->addStretch();
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(43);
    layout->addWidget(scroll, 1);
    layout->addSpacing(12);
    layout->addWidget(m_summary, 0, Qt::AlignVCenter);

    new QuillmereAppearance::PaletteWatcher(
        this, [this] { QuillmereAppearance::apply(this, QString::fromLatin1(residentsSheet)); });

    auto* timer = new QTimer(this);
    timer->setInterval(reloadIntervalMs);
    connect(timer, &QTimer::timeout, this, &QuillmereResidents::reload);
    timer->start();
    connect(m_session, &QuillmereSession::credentialsChanged, this, &QuillmereResidents::onCredentialsChanged);
    render();
    reload();
}

// Replies still running are left to finish; their handlers go with the strip.
QuillmereResidents::~QuillmereResidents() = default;

QString QuillmereResidents::text(const char* french, const char* english) const
{
    return QString::fromUtf8(m_french ? french : english);
}

void QuillmereResidents::setFrench(bool french)
{
    if (french == m_french)
        return;
    // Summary and tooltips are both written in render, so a language change rebuilds the labels
    // too; cached faces are reused.
    m_french = french;
    render();
}

void QuillmereResidents::setPageTitle(const QString& title)
{
    m_pageTitle->setText(title);
}

void QuillmereResidents::reload()
{
    // One list request at a time: a timer tick that finds the last one still running does nothing,
    // and the next tick tries again.
    if (m_reply || !m_session->hasToken())
        return;
    QNetworkReply* reply = m_session->residents();
    if (!reply)
        return;
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onResidentsReply(reply); });
}

void QuillmereResidents::onCredentialsChanged()
{
    if (QNetworkReply* running = m_reply) {
        // Cleared before the abort, which can emit finished within the call: onResidentsReply then
        // sees a reply that no longer counts and leaves the state alone instead of showing a
        // failure.
        m_reply = nullptr;
        running->abort();
    }
    // The list is emptied at once, so residents fetched under the former credentials are not shown
    // while the new request runs. The face cache stays, as it is keyed by name alone.
    m_residents.clear();
    m_state = m_session->hasToken() ? State::Loading : State::NotConnected;
    render();
    reload();
}

void QuillmereResidents::onResidentsReply(QNetworkReply* reply)
{
    // Comes before the check below so that abandoned replies are freed as well.
    reply->deleteLater();
    if (m_reply != reply)
        return;
    m_reply = nullptr;
    // The session caps the body while it streams; an oversized list is no list.
    const auto body = Quillmere::cappedBody(reply, QuillmereSession::maxBodySize);
    std::optional<Quillmere::ResidentMap> residents;
    if (reply->error() == QNetworkReply::NoError && body)
        residents = Quillmere::parseResidents(*body);
    const State state = residents ? State::Shown : State::Unavailable;
    const Quillmere::ResidentMap map = residents.value_or(Quillmere::ResidentMap());
    // Two failures in a row also end here; the map is empty then and the loop does nothing.
    if (state == m_state && map == m_residents) {
        // Nothing to redraw; faces that failed earlier get another try.
        for (auto it = m_residents.cbegin(); it != m_residents.cend(); ++it)
            requestFace(it.key());
        return;
    }
    m_state = state;
    m_residents = map;
    render();
}

void QuillmereResidents::render()
{
    // Deleting a label at once also takes it out of the layout, so the new faces do not line up
    // behind old ones. Clearing the hash next leaves no dangling pointer for a face reply to find.
    for (QLabel* label : std::as_const(m_faceLabels))
        delete label;
    m_faceLabels.clear();

    switch (m_state) {
        case State::NotConnected:
            m_summary->setText(
                text("Connectez Discord pour voir les habitants.", "Connect Discord to see the residents."));
            break;
        case State::Loading:
            m_summary->setText(text("Chargement des habitants…", "Loading residents…"));
            break;
        case State::Unavailable:
            m_summary->setText(text("Présence des habitants indisponible.", "Resident presence unavailable."));
            break;
        case State::Shown: {
            // Counting over the map's iterators visits its values, the presence flags. Two online
            // out of five reads 2/5, and the French singular is used for a count of exactly one.
            const qsizetype online = std::count(m_residents.cbegin(), m_residents.cend(), true);
            const char* french = online == 1 ? "Habitant en ligne · %1/%2" : "Habitants en ligne · %1/%2";
            m_summary->setText(text(french, "Residents online · %1/%2").arg(online).arg(m_residents.size()));
            break;
        }
    }
    if (m_state != State::Shown)
        return;

    // The map is sorted by name, so faces keep their order from one redraw to the next.
    for (auto it = m_residents.cbegin(); it != m_residents.cend(); ++it) {
        const QString& name = it.key();
        const bool online = it.value();
        // The initial stays visible until displayFace replaces it, and for good when no picture
        // can be had.
        auto* label = new QLabel(name.left(1).toUpper(), m_faces->parentWidget());
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(residentFaceSize, residentFaceSize);
        label->setProperty("residentFace", true);
        // The style sheet selects on these properties. A change of presence builds new labels, so
        // a label never has to be restyled for a new value.
        label->setProperty("online", online);
        const QString tip = name + (online ? text(" · En ligne", " · Online") : text(" · Déconnecté", " · Offline"));
        label->setToolTip(tip);
        label->setAccessibleName(tip);
        m_faces->addWidget(label);
        m_faceLabels.insert(name, label);
        if (m_faceCache.contains(name))
            displayFace(label, m_faceCache.value(name), online);
        else
            requestFace(name);
    }
}

void QuillmereResidents::requestFace(const QString& name)
{
    // A name is in the pending set while its request runs, so redraws during that time do not ask
    // twice.
    if (m_faceCache.contains(name) || m_pendingFaces.contains(name) || !m_network)
        return;
    const QUrl address = QuillmereFeed::playerFaceUrl(m_faceService, name);
    if (address.isEmpty())
        return;
    QNetworkRequest request(address);
    request.setTransferTimeout(residentFaceTimeoutMs);
    request.setRawHeader("Accept", "image/png,image/webp,image/*");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_pendingFaces.insert(name);
    QNetworkReply* reply = m_network->get(request);
    Quillmere::capReply(reply, QuillmereFeed::maxFaceSize);
    connect(reply, &QNetworkReply::finished, this, [this, reply, name] {
        // Removed before any early return, so a failed face can be requested again by a later list
        // reply.
        m_pendingFaces.remove(name);
        reply->deleteLater();
        const auto body = Quillmere::cappedBody(reply, QuillmereFeed::maxFaceSize);
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || !body)
            return;
        // Looked up by name on arrival, because render may have deleted the label that was there
        // when the request began. If the resident has left the list, the picture is dropped.
        QLabel* label = m_faceLabels.value(name);
        if (!label)
            return;
        const QPixmap face = QuillmereFeed::decodePlayerFace(*body);
        if (face.isNull())
            return;
        // The cache holds the coloured face; grey is worked out on display, so a resident who
        // comes online needs no new download.
        m_faceCache.insert(name, face);
        displayFace(label, face, m_residents.value(name, false));
    });
}

QImage QuillmereResidents::greyFace(const QImage& face)
{
    // This format stores each pixel as one 32-bit QRgb with colours not multiplied by alpha, which
    // the cast and the weighting below rely on.
    QImage grey = face.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb pixel = line[x];
            // The weights add up to 32, so white stays 255 and the result cannot exceed 255; pure
            // red gives 11 * 255 / 32 = 87.
            const int value = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) / 32;
            line[x] = qRgba(value, value, value, qAlpha(pixel));
        }
    }
    return grey;
}

void QuillmereResidents::displayFace(QLabel* label, const QPixmap& face, bool online) const
{
    label->setPixmap(online ? face : QPixmap::fromImage(greyFace(face.toImage())));
}
