/*
 * Lists the entries by title and shows the current one, using the title as the key into m_entries.
 * A change of the current row runs selectedArticleChanged(), which fills the heading and the
 * browser. Links clicked in either of them go through openLink(), the one place that decides
 * whether they are followed. The window geometry is restored on construction and stored when the
 * dialog finishes.
 */
#include "NewsDialog.h"

#include <QListWidget>
#include <QPushButton>

#include "settings/SettingsObject.h"
#include "ui/widgets/ProjectDescriptionPage.h"
#include "ui_NewsDialog.h"

NewsDialog::NewsDialog(const QList<NewsEntry::Ptr>& entries,
                       SettingsObject* settings,
                       const Net::Context* net,
                       LinkOpener linkOpener,
                       QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_NewsDialog>()), m_settings(settings), m_openLink(std::move(linkOpener))
{
    m_ui->setupUi(this);
    // The feed's links are checked before anything opens them.
    m_ui->articleTitleLabel->setOpenExternalLinks(false);
    // Keeps the browser from loading a clicked link in place of the article; the click is only
    // reported through anchorClicked.
    m_ui->currentArticleContentBrowser->setOpenLinks(false);
    m_ui->currentArticleContentBrowser->setOpenExternalLinks(false);
    m_ui->currentArticleContentBrowser->setNetContext(net);
    // Article images go beside the feed: without a base of their own they would have nowhere to be stored.
    m_ui->currentArticleContentBrowser->setMetaEntry("feed");
    connect(m_ui->articleTitleLabel, &QLabel::linkActivated, this,
            [this](const QString& link) { openLink(QUrl(link)); });
    connect(m_ui->currentArticleContentBrowser, &QTextBrowser::anchorClicked, this, &NewsDialog::openLink);

    for (const NewsEntry::Ptr& entry : entries) {
        m_ui->articleListWidget->addItem(entry->title);
        m_entries.insert(entry->title, entry);
    }
    connect(m_ui->articleListWidget, &QListWidget::currentTextChanged, this, &NewsDialog::selectedArticleChanged);
    connect(m_ui->toggleListButton, &QPushButton::clicked, this, &NewsDialog::toggleArticleList);

    // isHidden() tells whether the list was hidden explicitly; isVisible() would be false here in
    // any case, as the dialog is not shown yet.
    m_articleListHidden = m_ui->articleListWidget->isHidden();
    if (QListWidgetItem* first = m_ui->articleListWidget->item(0)) {
        m_ui->articleListWidget->setCurrentItem(first);
        selectedArticleChanged(first->text());
    }

    // finished comes on accepting, rejecting and closing alike, so the geometry is stored on each
    // of these ways out.
    connect(this, &QDialog::finished, this, [this] {
        if (m_settings)
            m_settings->set("NewsGeometry", QString::fromUtf8(saveGeometry().toBase64()));
    });
    // restoreGeometry() refuses data it cannot read, such as an empty value, and the dialog keeps
    // its default size.
    if (m_settings)
        restoreGeometry(QByteArray::fromBase64(m_settings->get("NewsGeometry").toString().toUtf8()));
}

NewsDialog::~NewsDialog() = default;

bool NewsDialog::isOpenableLink(const QUrl& url)
{
    // The host is required as well, so a bare "https:" fails, just as "file:" and relative links
    // do.
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

void NewsDialog::selectedArticleChanged(const QString& new_title)
{
    const NewsEntry::Ptr entry = m_entries.value(new_title);
    if (!entry)
        return;
    // Both come from the feed: shown as text, never as markup.
    QString link = entry->link.toHtmlEscaped();
    // The href below is delimited by single quotes, which toHtmlEscaped() leaves as they are.
    // Escaping first matters: the other way round, the & of &#39; would be escaped again.
    link.replace('\'', "&#39;");
    // Both values go into one arg() call, so a "%2" inside the link, as in "%2F", is not taken for
    // the title's place.
    m_ui->articleTitleLabel->setText(QString("<a href='%1'>%2</a>").arg(link, new_title.toHtmlEscaped()));
    m_ui->currentArticleContentBrowser->setText(entry->content);
    m_ui->currentArticleContentBrowser->flush();
}

void NewsDialog::toggleArticleList()
{
    m_articleListHidden = !m_articleListHidden;
    m_ui->articleListWidget->setHidden(m_articleListHidden);
    m_ui->toggleListButton->setText(m_articleListHidden ? tr("Show article list") : tr("Hide article list"));
}

void NewsDialog::openLink(const QUrl& url)
{
    // Without an opener, clicks on links do nothing.
    if (isOpenableLink(url) && m_openLink)
        m_openLink(url);
}
