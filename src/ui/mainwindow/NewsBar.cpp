/*
 * Shows the state of the news feed on a tool bar button and opens the news dialog from it. The
 * constructor starts the load; when the checker reports success or failure, updateNewsLabel reads
 * its state afresh and sets the button and the `moreNews` action together. Both click slots end in
 * openDialog, which reads the entries again at that moment.
 */
#include "NewsBar.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include "news/NewsChecker.h"
#include "ui/dialogs/NewsDialog.h"
#include "ui/mainwindow/MainWindowHost.h"
#include "ui/util/GuiUtil.h"

NewsBar::NewsBar(MainWindowHost* host, QToolBar* bar, QAction* moreNews, QWidget* window)
    : QObject(window)
    , m_host(host)
    , m_moreNews(moreNews)
    , m_window(window)
    , m_newsChecker(new NewsChecker(GuiUtil::netOrPrivate(host->net()), host->newsFeedUrl(), this))
    , m_newsButton(new QToolButton)
{
    m_newsButton->setObjectName("newsButton");
    m_newsButton->setIcon(QIcon::fromTheme("news"));
    m_newsButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_newsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_newsButton->setFocusPolicy(Qt::NoFocus);
    // The button was made without a parent; the tool bar takes ownership of it here.
    bar->insertWidget(moreNews, m_newsButton);
    connect(m_newsButton, &QToolButton::clicked, this, &NewsBar::newsButtonClicked);
    connect(moreNews, &QAction::triggered, this, &NewsBar::showMoreNews);
    connect(m_newsChecker, &NewsChecker::newsLoaded, this, &NewsBar::updateNewsLabel);
    // A failed load must not leave the button at "Loading news...".
    connect(m_newsChecker, &NewsChecker::newsLoadingFailed, this, &NewsBar::updateNewsLabel);
    // Comes after the connections, so that a load that ends at once is still noticed.
    m_newsChecker->reloadNews();
    updateNewsLabel();
}

NewsBar::~NewsBar() = default;

void NewsBar::updateNewsLabel()
{
    if (m_newsChecker->isLoadingNews()) {
        m_newsButton->setText(tr("Loading news..."));
        m_newsButton->setEnabled(false);
        m_moreNews->setVisible(false);
        return;
    }
    const QList<NewsEntry::Ptr> entries = m_newsChecker->getNewsEntries();
    // A failed load ends up here too when the checker holds no entries.
    if (entries.isEmpty()) {
        m_newsButton->setText(tr("No news available."));
        m_newsButton->setEnabled(false);
        m_moreNews->setVisible(false);
        return;
    }
    m_newsButton->setText(entries.first()->title);
    m_newsButton->setEnabled(true);
    m_moreNews->setVisible(true);
}

void NewsBar::newsButtonClicked()
{
    openDialog(true);
}

void NewsBar::showMoreNews()
{
    openDialog(false);
}

void NewsBar::openDialog(bool articleListHidden)
{
    const QList<NewsEntry::Ptr> entries = m_newsChecker->getNewsEntries();
    // The slots are public, so they can be called even while the button is disabled for lack of
    // entries.
    if (entries.isEmpty())
        return;
    MainWindowHost* host = m_host;
    NewsDialog dialog(
        entries, host->settings(), host->net(), [host](const QUrl& url) { host->openUrl(url); }, m_window);
    // The list is hidden by a toggle, so this relies on the dialog starting with the list shown.
    if (articleListHidden)
        dialog.toggleArticleList();
    dialog.exec();
}
