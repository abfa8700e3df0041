/*
 * Shows either a news page in a text browser or a list of expandable posts. The constructor
 * chooses by `kind`: m_browser serves "news", m_posts the rest, and later code tests which of them
 * is set. reload() sends a request and onReply() turns the answer into entries, a news page or a
 * status message. Building a post starts its face load, and opening it starts its photo load.
 * Asynchronous answers carry the m_generation they were asked in and are discarded once
 * setEntries() or dropSessionContent() has raised it.
 */
#include "QuillmereFeed.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QUrlQuery>
#include <QUuid>
#include <QVBoxLayout>

#include "QuillmereAppearance.h"
#include "QuillmereNewsBrowser.h"
#include "QuillmerePostPhoto.h"
#include "community/session/CappedReply.h"
#include "community/session/QuillmereSession.h"
#include "community/site/NewsArticles.h"
#include "tasks/GuardedPoolRun.h"

namespace {
const char* const feedSheet =
    "QLabel#feedStatus, QLabel#postAuthor {color:@muted; font-size:12px;}QTextBrowser {background:@surface; "
    "color:@text;}";
const char* const newsDocumentSheet =
    "body {color:@text; font-size:14px;} h2,h3 {font-size:18px;} a {color:@link;} p {margin-bottom:12px;}";
const QRegularExpression playerNamePattern("^[A-Za-z0-9_]{3,16}$");
constexpr int feedTimeoutMs = 20000;
constexpr int faceTimeoutMs = 10000;
constexpr int maxFaceSide = 512;
constexpr int maxPhotoWidth = 960;
constexpr int maxPhotoHeight = 540;

// Converting a post text to plain text must not fetch what its images name.
class InertDocument final : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QString plainTextOf(const QString& html)
{
    InertDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// Qt shows a tool tip that looks like markup as rich text; site text is shown as the text it is.
QString literalToolTip(const QString& text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPostTitle(QLabel* title, bool expanded)
{
    const QString arrow = expanded ? QString(QChar(0x2304)) : QString(QChar(0x203A));
    // The tokens are resolved before arg() inserts the heading, so a heading that contains
    // "@text;" is shown unchanged. The plain heading lives in a property of the label, which lets
    // the title be rebuilt with another arrow or in other colours.
    title->setText(QuillmereAppearance::colors("<a style='color:@text;text-decoration:none' href='toggle'>%1 %2</a>")
                       .arg(arrow, title->property("heading").toString().toHtmlEscaped()));
}

// The announced size and format decide before anything is decoded.
QImage decodeChecked(const QByteArray& bytes, const QStringList& formats, int maxWidth, int maxHeight)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // No format is given to the reader, so it is detected from the bytes and not taken from a
    // header. Unrecognised data gives an empty name, which is not in the list.
    if (!formats.contains(QString::fromLatin1(reader.format()).toLower()))
        return {};
    const QSize size = reader.size();
    // A reader that cannot tell the size reports -1 by -1, which fails the lower bound.
    if (size.width() < 1 || size.height() < 1 || size.width() > maxWidth || size.height() > maxHeight)
        return {};
    return reader.read();
}
}  // namespace

QuillmereFeed::QuillmereFeed(const QString& kind, QWidget* parent, const QuillmereFeedContext& context)
    : QWidget(parent), m_kind(kind), m_context(context)
{
    setObjectName("feed-" + kind);
    // Styled before its children exist: a sheet set afterwards polishes each of them once more.
    new QuillmereAppearance::PaletteWatcher(this, [this] { applyAppearance(); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* statusRow = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName("feedStatus");
    m_status->setWordWrap(true);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName("refresh-" + kind);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_refresh, 0);
    outer->addLayout(statusRow);

    if (kind == "news") {
        m_browser = new QuillmereNewsBrowser(m_context.network, m_context.origin, this);
        m_browser->setObjectName("feedContent-" + kind);
        // Both switches are off so that the browser does not navigate by itself; a click only
        // emits anchorClicked and ends in onNewsLink().
        m_browser->setOpenLinks(false);
        m_browser->setOpenExternalLinks(false);
        m_browser->setMinimumHeight(260);
        // With the slash at the end, a relative "img/a.png" resolves to a path directly under the
        // origin.
        m_browser->document()->setBaseUrl(QUrl(m_context.origin.toString() + '/'));
        m_browser->document()->setDefaultStyleSheet(QuillmereAppearance::colors(newsDocumentSheet));
        outer->addWidget(m_browser, 1);
        connect(m_browser, &QTextBrowser::anchorClicked, this, &QuillmereFeed::onNewsLink);
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName("postScroll");
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setMinimumSize(0, 0);
        auto* content = new QWidget(m_scroll);
        m_posts = new QVBoxLayout(content);
        m_posts->setContentsMargins(0, 0, 8, 0);
        m_posts->setSpacing(16);
        m_posts->setAlignment(Qt::AlignTop);
        m_scroll->setWidget(content);
        outer->addWidget(m_scroll, 1);
        m_status->hide();
        m_refresh->hide();
    }
    connect(m_refresh, &QPushButton::clicked, this, &QuillmereFeed::reload);
    // Comes last because it writes to the button, and for news to the browser and the status
    // label, made above.
    setFrench(true);
}

QuillmereFeed::~QuillmereFeed() = default;

QString QuillmereFeed::text(const char* french, const char* english) const
{
    return QString::fromUtf8(m_french ? french : english);
}

// A profile without "access" or "status" yields an empty string here and so counts as not granted.
bool QuillmereFeed::accessGranted() const
{
    return m_session && m_session->hasToken() &&
           m_session->profile().value("access").toObject().value("status").toString() == "granted";
}

void QuillmereFeed::status(const QString& text, bool showRefresh)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    // News keeps its refresh button whatever the caller passes.
    m_refresh->setVisible(showRefresh || m_kind == "news");
}

void QuillmereFeed::reload()
{
    // A call made while a request is running is dropped, not queued.
    if (m_reply && m_reply->isRunning())
        return;
    if (isSessionFeed() && !accessGranted()) {
        setContent({}, false);
        m_faces.clear();
        // Has to follow setContent(), which for a post list ends in setEntries() and writes its
        // own "No posts" status.
        status(text("Connectez Discord pour lire les publications.", "Connect Discord to read posts."), false);
        return;
    }
    // Posts already on show are left alone during a refresh, without a loading message above them.
    if (!m_posts || m_posts->count() == 0)
        status(text("Chargement…", "Loading…"), false);
    QNetworkReply* reply = nullptr;
    if (isSessionFeed()) {
        reply = m_session->feed(m_kind, m_french);
    } else {
        const bool news = m_kind == "news";
        QUrl url(m_context.origin.toString() + (news ? "/actualites" : "/communaute/flux"));
        QUrlQuery query;
        if (!news)
            query.addQueryItem("kind", m_kind);
        query.addQueryItem("lang", m_french ? "fr" : "en");
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("Accept", news ? "text/html" : "application/json");
        request.setTransferTimeout(feedTimeoutMs);
        // A redirect is not followed but reaches onReply() as a 3xx status, which is handled
        // there.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!m_context.network) {
            status(text("Contenu indisponible — Réessayez", "Content unavailable — Retry"), true);
            return;
        }
        reply = m_context.network->get(request);
        Quillmere::capReply(reply, maxBodySize);
    }
    m_reply = reply;
    const int generation = m_generation;
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] { onReply(reply, generation); });
}

void QuillmereFeed::onReply(QNetworkReply* reply, int generation)
{
    const auto body = Quillmere::cappedBody(reply, maxBodySize);
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool networkError = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    // Only the current reply is cleared; the late end of an earlier one must not wipe the pointer
    // to its successor.
    if (m_reply == reply || !m_reply)
        m_reply = nullptr;
    // Stands after the clean-up so that an outdated reply is still deleted and m_reply still
    // released.
    if (generation != m_generation)
        return;
    // For post lists any redirect counts as refused access, so 302 is treated like 401. News has
    // no m_posts and falls through to the general failure below.
    if (m_posts && (httpStatus == 401 || httpStatus == 403 || (httpStatus >= 300 && httpStatus <= 399))) {
        if (isSessionFeed()) {
            setContent({}, false);
            status(text("Reconnectez Discord.", "Reconnect Discord."), true);
            m_session->refresh();
        } else {
            setContent(text("Les publications communautaires restent privées. En mode local, les comptes sont "
                            "simulés : aucun contenu privé n'est affiché.",
                            "Community posts stay private. Accounts are simulated in local mode, so no private "
                            "content is displayed."),
                       false);
        }
        return;
    }
    // Only the status changes here; content already on show stays.
    if (httpStatus != 200 || networkError || !body) {
        status(text("Contenu indisponible — Réessayez", "Content unavailable — Retry"), true);
        return;
    }
    if (isSessionFeed()) {
        const QJsonObject object = QJsonDocument::fromJson(*body).object();
        // A version that is absent, not a number or not whole falls back to 0 and is refused.
        if (object.value("version").toInt(0) == 1 && object.value("entries").isArray()) {
            setEntries(object.value("entries").toArray());
        } else {
            setContent({}, false);
            status(text("Contenu indisponible", "Content unavailable"), true);
        }
        return;
    }
    // Up to 2 MiB of page to parse and clean: on the pool. Only the latest answer is shown.
    const int read = ++m_newsReads;
    // The first lambda works on copies of the page and a flag and touches no widget, since it runs
    // off the GUI thread. Members are used only in the second.
    runOnPoolFor(
        this,
        [page = *body, fromSite = m_browser != nullptr] {
            return fromSite ? publicNewsArticles(page)
                            : QJsonDocument::fromJson(page).object().value("html").toString();
        },
        [this, read, generation](const QString& html) {
            if (read == m_newsReads && generation == m_generation)
                showNews(html);
        });
}

void QuillmereFeed::showNews(const QString& html)
{
    if (!html.isEmpty()) {
        setContent(html, true);
        status(text("Dernières publications du site", "Latest website posts"), false);
    } else {
        status(text("Aucune publication disponible", "No posts available"), false);
        setContent({}, false);
    }
}

void QuillmereFeed::onNewsLink(const QUrl& url)
{
    // A relative link resolves against the site root. Scheme, host and port must all equal the
    // origin's, and a port spelled out on one side only does not match. Other links are ignored
    // without a message.
    const QUrl resolved = QUrl(m_context.origin.toString() + '/').resolved(url);
    // Only pages of the site itself, over its own scheme (https outside tests).
    if (resolved.scheme() == m_context.origin.scheme() &&
        resolved.host(QUrl::FullyDecoded) == m_context.origin.host(QUrl::FullyDecoded) &&
        resolved.port() == m_context.origin.port())
        emit linkRequested(resolved);
}

void QuillmereFeed::setContent(const QString& content, bool html)
{
    if (m_browser) {
        // Kept so that applyAppearance() can lay the page out again in new colours. Plain text
        // leaves it empty and is not set again.
        m_newsHtml = html ? content : QString();
        if (html)
            m_browser->setHtml(content);
        else
            m_browser->setPlainText(content);
        return;
    }
    // A post list has no place for free text: it is emptied and the text goes to the status line,
    // HTML being reduced to plain text first. The order matters because setEntries() writes a
    // status of its own.
    setEntries({});
    if (!content.isEmpty())
        status(html ? plainTextOf(content) : content, true);
}

QString QuillmereFeed::publicNewsArticles(const QString& html)
{
    // Inside the class the member hides the namespace function of the same name, so without the
    // qualification this would call itself.
    return Quillmere::publicNewsArticles(html.toUtf8());
}

void QuillmereFeed::dropSessionContent()
{
    // Must be raised before abort(), which emits finished at once: onReply() then runs inside that
    // call and has to see its generation as outdated, or it would report a failure.
    ++m_generation;
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
    setContent({}, false);
}

void QuillmereFeed::setSession(QuillmereSession* session)
{
    m_session = session;
    // New credentials may belong to someone else, so posts and cached faces both go before the
    // prompt to connect is shown.
    connect(session, &QuillmereSession::credentialsChanged, this, [this] {
        dropSessionContent();
        m_faces.clear();
        status(text("Connectez Discord pour lire les publications.", "Connect Discord to read posts."), false);
    });
    connect(session, &QuillmereSession::changed, this, [this] {
        if (m_session && accessGranted()) {
            // A hidden feed or a busy session skips the reload and keeps what is on show. Without
            // access the content is dropped, visible or not.
            if (isVisible() && !m_session->isBusy())
                reload();
            return;
        }
        dropSessionContent();
    });
}

void QuillmereFeed::setFrench(bool french)
{
    const bool previous = m_french;
    m_french = french;
    m_refresh->setText(text("Actualiser", "Refresh"));
    if (m_kind == "bulletin")
        setAccessibleName(text("Intendance", "Stewardship"));
    else if (m_kind == "article")
        setAccessibleName(text("Gazette", "Gazette"));
    else if (m_kind == "notice")
        setAccessibleName(text("Tableau d'affichage", "Notice board"));
    // Only while the browser is empty, so that the status of a loaded page is not overwritten.
    if (m_browser && m_browser->toPlainText().isEmpty())
        status(text("Contenu du site Quillmere", "Content from the Quillmere website"), false);
    if (previous != french && !m_entries.isEmpty()) {
        // setEntries() returns early for entries it already holds. Emptying m_entries first forces
        // the rebuild that gives the posts their fixed texts in the new language.
        const QJsonArray entries = std::exchange(m_entries, QJsonArray());
        setEntries(entries);
    }
}

void QuillmereFeed::applyAppearance()
{
    const QString sheet = QuillmereAppearance::colors(QString::fromLatin1(feedSheet) +
                                                      QLatin1String(QuillmereAppearance::scrollBarSheet));
    // The resolved sheet tells whether the palette changed in a way that matters here; if it is
    // the same, the titles and the page need no work either.
    if (sheet == styleSheet())
        return;
    setStyleSheet(sheet);
    // Titles carry their colour in their own markup, which the widget's sheet does not reach, so
    // they are written again.
    for (auto it = m_titles.cbegin(); it != m_titles.cend(); ++it) {
        if (it.value())
            setPostTitle(it.value(), it.key() == m_expandedId);
    }
    // The first run comes from the constructor before the browser exists, which is why the
    // constructor sets the document's sheet itself.
    if (m_browser) {
        m_browser->document()->setDefaultStyleSheet(QuillmereAppearance::colors(newsDocumentSheet));
        if (!m_newsHtml.isEmpty()) {
            // A default sheet affects only HTML set after it, so the page is set again. That moves
            // the view to the top, hence the saved position.
            const int scroll = m_browser->verticalScrollBar()->value();
            m_browser->setHtml(m_newsHtml);
            m_browser->verticalScrollBar()->setValue(scroll);
        }
    }
}

void QuillmereFeed::setEntries(const QJsonArray& entries)
{
    if (!m_posts)
        return;
    // Keeping the widgets preserves the open post, its photo and the scroll position. An empty
    // list has no widgets, so it passes this test and still gets its status.
    if (entries == m_entries && m_posts->count() > 0)
        return;
    m_entries = entries;
    // Outdates face and photo answers meant for the widgets removed below. It must come before
    // buildPost(), whose face loads take the new number.
    ++m_generation;
    m_details.clear();
    m_titles.clear();
    m_photos.clear();
    // takeAt() hands over the layout item but not its widget, so each is released separately. The
    // widget is hidden at once because deleteLater() acts only back in the event loop.
    while (QLayoutItem* item = m_posts->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QString previousExpanded = std::exchange(m_expandedId, QString());
    QString firstId;
    const int limit = m_kind == "bulletin" ? 1 : 3;
    QStringList built;
    // The limit counts positions in the reply, not posts built: with a limit of 3 and an invalid
    // second id, two posts appear.
    for (int i = 0; i < entries.size() && i < limit; ++i) {
        const QJsonObject post = entries.at(i).toObject();
        const QString rawId = post.value("id").toString();
        const QUuid uuid = QUuid::fromString(rawId);
        // The id becomes part of an address and a key of the maps, so only a UUID is accepted.
        // m_titles holds the ids built so far in this pass, which catches a repeat.
        if (uuid.isNull() || m_titles.contains(rawId))
            continue;
        if (firstId.isEmpty() && (m_kind == "bulletin" || m_kind == "article"))
            firstId = rawId;
        m_posts->addWidget(buildPost(post, rawId));
        built.append(rawId);
    }

    const QString oldLead = m_leadId;
    m_leadId = firstId;
    // Say the lead changes from A to B. A reader with A open, nothing open or a post no longer
    // listed is moved to B at the top; one with C open, still listed, keeps C. On the first fill
    // both old values are empty, so the lead opens. Kinds without a lead only get their previous
    // post back.
    if (firstId.isEmpty() || firstId == oldLead) {
        open(previousExpanded);
    } else if (previousExpanded == oldLead || !built.contains(previousExpanded)) {
        open(firstId);
        m_scroll->verticalScrollBar()->setValue(0);
    } else {
        open(previousExpanded);
    }
    status(entries.isEmpty() ? text("Aucune publication", "No posts") : QString(), false);
}

void QuillmereFeed::open(const QString& id)
{
    if (id.isEmpty())
        return;
    // Sends the title's own signal, so this takes the same path as a click and ends in toggle().
    // As that flips the state, it opens a post only if it is closed, which a newly built one is.
    if (QLabel* title = m_titles.value(id))
        emit title->linkActivated("toggle");
}

QWidget* QuillmereFeed::buildPost(const QJsonObject& post, const QString& id)
{
    const QString author = post.value("author_name").toString();
    const QString title = post.value("title").toString();
    const QString address = m_context.origin.toString() + "/communaute/" + id;
    const bool bulletin = m_kind == "bulletin";

    auto* widget = new QWidget(this);
    widget->setObjectName("communityPost");
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    layout->addLayout(header);
    if (!bulletin) {
        auto* face = new QLabel(widget);
        face->setObjectName("playerFace");
        face->setFixedSize(32, 32);
        face->setAlignment(Qt::AlignCenter);
        face->setTextFormat(Qt::PlainText);
        // The initial is shown until a face arrives, and stays if none does.
        face->setText(author.left(1).toUpper());
        face->setToolTip(literalToolTip(author));
        face->setAccessibleName(text("Visage de ", "Face of ") + author);
        header->addWidget(face, 0, Qt::AlignTop);
        loadFace(author, face);
    }
    auto* titleLabel = new QLabel(widget);
    titleLabel->setObjectName("postTitle");
    titleLabel->setWordWrap(true);
    // Ignoring the width hint keeps a long title from widening the content, which has no
    // horizontal scroll bar.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel->setStyleSheet("font-size:14px; font-weight:600;");
    titleLabel->setTextFormat(Qt::RichText);
    titleLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    titleLabel->setFocusPolicy(Qt::StrongFocus);
    titleLabel->setCursor(Qt::PointingHandCursor);
    const QString heading = title.isEmpty() ? author : title;
    // setPostTitle() reads this property, so it must be set before the call below.
    titleLabel->setProperty("heading", heading);
    titleLabel->setAccessibleName(heading);
    setPostTitle(titleLabel, false);
    header->addWidget(titleLabel, 1);

    auto* details = new QWidget(widget);
    details->setObjectName("postDetails");
    auto* detailsLayout = new QVBoxLayout(details);
    // 42 is the face's 32 plus the header's spacing of 10, which lines the details up under the
    // title. A bulletin has no face and needs no indent.
    detailsLayout->setContentsMargins(bulletin ? 0 : 42, 0, 0, 0);
    detailsLayout->setSpacing(10);
    details->hide();
    auto* authorLabel = new QLabel(author, details);
    authorLabel->setObjectName("postAuthor");
    authorLabel->setTextFormat(Qt::PlainText);
    detailsLayout->addWidget(authorLabel);
    if (m_kind == "article" && post.value("has_photo").toBool()) {
        auto* photo = new QuillmerePostPhoto(details);
        photo->setObjectName("postPhoto");
        photo->setAccessibleName(text("Image de la publication", "Post image"));
        detailsLayout->addWidget(photo);
        // Only registered here; the picture is requested when toggle() first opens the post.
        m_photos.insert(id, photo);
    }
    auto* body = new QLabel(post.value("body").toString(), details);
    body->setObjectName("postBody");
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detailsLayout->addWidget(body);
    auto* site = new QLabel("<a href='site'>" + text("Lire sur le site →", "Read on the website →") + "</a>", details);
    site->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    site->setFocusPolicy(Qt::StrongFocus);
    connect(site, &QLabel::linkActivated, this, [this, address] { emit linkRequested(QUrl(address)); });
    detailsLayout->addWidget(site);
    layout->addWidget(details);

    m_details.insert(id, details);
    m_titles.insert(id, titleLabel);
    connect(titleLabel, &QLabel::linkActivated, this, [this, id] { toggle(id); });
    return widget;
}

void QuillmereFeed::toggle(const QString& id)
{
    QWidget* details = m_details.value(id);
    if (!details)
        return;
    // isHidden() reflects the hide() called on this widget itself. isVisible() would also be false
    // while the whole feed is hidden, and an open post would then look closed.
    const bool opening = details->isHidden();
    // Closing them all, the chosen one included, leaves at most one open and makes a second click
    // on the same title close it.
    for (auto it = m_details.cbegin(); it != m_details.cend(); ++it) {
        if (it.value())
            it.value()->hide();
        if (QLabel* title = m_titles.value(it.key()))
            setPostTitle(title, false);
    }
    m_expandedId = opening ? id : QString();
    if (!opening)
        return;
    if (QLabel* title = m_titles.value(id))
        setPostTitle(title, true);
    details->show();
    // Runs at each opening; loadPhoto() itself keeps a picture from being requested twice.
    if (QLabel* photo = m_photos.value(id))
        loadPhoto(id, photo);
}

QUrl QuillmereFeed::playerFaceUrl(const QUrl& faceService, const QString& name)
{
    // The name goes into the path as it is, so only letters, digits and underscores may pass. A
    // name like "a/b" gives an empty URL, on which loadFace() sends nothing.
    if (faceService.isEmpty() || !playerNamePattern.match(name).hasMatch())
        return {};
    return QUrl(faceService.toString() + "/render/FACE/" + name + "/JAVA?size=64");
}

QPixmap QuillmereFeed::decodePlayerFace(const QByteArray& bytes)
{
    if (bytes.size() > maxFaceSize)
        return {};
    const QImage image = decodeChecked(bytes, {"png", "webp"}, maxFaceSide, maxFaceSide);
    if (image.isNull())
        return {};
    // The fast mode picks pixels without blending, so the edges stay sharp. The ratio is kept: 64
    // by 64 becomes 32 by 32, 64 by 32 becomes 32 by 16.
    return QPixmap::fromImage(image.scaled(32, 32, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void QuillmereFeed::loadFace(const QString& name, QLabel* label)
{
    if (m_faces.contains(name)) {
        label->setPixmap(m_faces.value(name));
        return;
    }
    const QUrl url = playerFaceUrl(m_context.faceService, name);
    if (url.isEmpty() || !m_context.network)
        return;
    QNetworkRequest request(url);
    request.setTransferTimeout(faceTimeoutMs);
    request.setRawHeader("Accept", "image/png,image/webp,image/*");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_context.network->get(request);
    Quillmere::capReply(reply, maxFaceSize);
    const int generation = m_generation;
    // A rebuild can delete the label before the answer arrives; the pointer then turns null.
    const QPointer<QLabel> target(label);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, target, name] {
        const auto body = Quillmere::cappedBody(reply, maxFaceSize);
        const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        // After a rebuild even a good face is dropped uncached, and a later build asks for it
        // again.
        if (httpStatus != 200 || generation != m_generation || !body)
            return;
        const QPixmap face = decodePlayerFace(*body);
        if (face.isNull())
            return;
        // At the limit the whole cache is emptied instead of one old entry; labels on show keep
        // their picture.
        if (m_faces.size() >= faceCacheLimit)
            m_faces.clear();
        m_faces.insert(name, face);
        if (target)
            target->setPixmap(face);
    });
}

void QuillmereFeed::loadPhoto(const QString& id, QLabel* label)
{
    // The "requested" property allows one request per label. It is set below and reset on failure,
    // so reopening the post retries after an error but does not load a finished picture again.
    if (!isSessionFeed() || label->property("requested").toBool())
        return;
    QNetworkReply* reply = m_session->photo(id);
    // Nothing has been marked yet, so the next opening tries again.
    if (!reply)
        return;
    label->setProperty("requested", true);
    label->setText(text("Chargement de l’image…", "Loading image…"));
    Quillmere::capReply(reply, maxPhotoSize);
    const int generation = m_generation;
    const QPointer<QLabel> target(label);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, target] {
        const auto body = Quillmere::cappedBody(reply, maxPhotoSize);
        const bool good = reply->error() == QNetworkReply::NoError &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        reply->deleteLater();
        if (generation != m_generation || !target)
            return;
        // A failed transfer, a missing body and an unfit picture all end as a null image and share
        // the one failure path below.
        const QImage image = good && body ? decodeChecked(*body, {"jpeg"}, maxPhotoWidth, maxPhotoHeight) : QImage();
        auto* photo = qobject_cast<QuillmerePostPhoto*>(target.data());
        if (image.isNull() || !photo) {
            target->setText(text("Image indisponible. Rouvrez la publication pour réessayer.",
                                 "Image unavailable. Reopen the post to retry."));
            target->setProperty("requested", false);
            return;
        }
        photo->setText({});
        photo->setSource(QPixmap::fromImage(image));
    });
}
