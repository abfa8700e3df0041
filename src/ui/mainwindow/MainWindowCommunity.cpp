// The main window's community layer: the residents strip over the stack of the community workspace and the
// classic view, and the operations that move between the workspace's pages.
#include <QAction>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "MainWindow.h"
#include "MainWindowHost.h"
#include "community/home/QuillmereWorkspace.h"
#include "community/pack/QuillmerePack.h"
#include "community/session/QuillmereSession.h"
#include "community/site/FaceService.h"
#include "community/site/ui/QuillmereNewsPage.h"
#include "community/site/ui/QuillmereResidents.h"
#include "community/site/ui/QuillmereSitePage.h"
#include "community/site/ui/QuillmereWebProfile.h"
#include "instances/BaseInstance.h"
#include "settings/SettingsObject.h"
#include "ui/framework/BasePage.h"
#include "ui_MainWindow.h"

namespace {
// The classic instance commands that the community view has no place for.
const char* const hiddenClassicActions[] = {
    "actionAddInstance",     "actionCopyInstance",   "actionDeleteInstance",       "actionRenameInstance",
    "actionChangeInstGroup", "actionLaunchInstance", "actionLaunchInstanceOffline"};
}  // namespace

bool MainWindow::french() const
{
    return m_host->settings()->get("Language").toString().startsWith("fr");
}

void MainWindow::buildCommunityView(QuillmereSession* session)
{
    SettingsObject* settings = m_host->settings();
    QWidget* classic = takeCentralWidget();
    m_stack = new QStackedWidget(this);
    m_workspace = new QuillmereWorkspace(m_stack, false);
    const QuillmereFeedContext feeds{m_host->network(), session->origin(), Quillmere::faceServiceBase(settings)};
    m_newsPage = new QuillmereNewsPage(nullptr, feeds);
    // Made after the stack, so the pages that use it are gone before it.
    m_webProfile = new QuillmereWebProfile(
        m_host->dataFolder().isEmpty() ? QString() : m_host->dataFolder() + "/quillmere-web", session, this);
    auto* map = new QuillmereSitePage(QuillmereSitePage::Map, session, m_webProfile, nullptr);
    auto* wiki = new QuillmereSitePage(QuillmereSitePage::Wiki, session, m_webProfile, nullptr);
    m_workspace->setPages({m_newsPage, map, wiki}, false);
    connect(m_workspace, &QuillmereWorkspace::homeRequested, this, &MainWindow::showQuillmereHome);
    connect(m_newsPage, &QuillmereNewsPage::linkRequested, this, [this](const QUrl& url) { m_host->openUrl(url); });
    m_stack->addWidget(m_workspace);
    m_stack->addWidget(classic);

    auto* shell = new QWidget(this);
    auto* layout = new QVBoxLayout(shell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_residents = new QuillmereResidents(session, m_host->network(), feeds.faceService, shell);
    layout->addWidget(m_residents, 0);
    layout->addWidget(m_stack, 1);
    setCentralWidget(shell);
    connect(m_workspace, &QuillmereWorkspace::titleChanged, this, &MainWindow::refreshQuillmereHeader);
    connect(m_stack, &QStackedWidget::currentChanged, this, &MainWindow::refreshQuillmereHeader);
    refreshQuillmereHeader();

    auto* homeAction = new QAction(tr("Quillmere"), this);
    homeAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(homeAction, &QAction::triggered, this, &MainWindow::showQuillmereHome);
    addAction(homeAction);

    for (const char* name : hiddenClassicActions) {
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name))) {
            action->setVisible(false);
            action->setEnabled(false);
        }
    }
    m_workspace->setFrench(french());
    m_residents->setFrench(french());
    m_newsPage->setFrench(french());
    QTimer::singleShot(0, this, &MainWindow::showQuillmereHome);
}

void MainWindow::refreshQuillmereHome()
{
    if (!m_workspace || !m_pack)
        return;
    const bool gameRunning = !m_host->updatesAreAllowed();
    ensureQuillmerePages();
    m_workspace->setGameBusy(m_pack->isBusy(), gameRunning);
    m_workspace->setFrench(french());
    m_newsPage->setFrench(french());
    m_residents->setFrench(french());
}

void MainWindow::showQuillmereFeedback(const QString& text)
{
    Q_UNUSED(text)
}

void MainWindow::showQuillmereHome()
{
    if (!m_workspace)
        return;
    // The player stays on a page that refuses to save.
    if (m_stack->currentWidget() == m_workspace && !m_workspace->saveAll())
        return;
    if (m_settingsWorkspace && m_stack->currentWidget() == m_settingsWorkspace && !m_settingsWorkspace->saveAll())
        return;
    refreshQuillmereHome();
    if (!m_workspace->selectPage("home"))
        m_workspace->refreshContainer();
    m_stack->setCurrentWidget(m_workspace);
    m_ui->mainToolBar->hide();
    m_ui->instanceToolBar->hide();
    m_ui->newsToolBar->hide();
    m_ui->statusBar->hide();
}

void MainWindow::refreshQuillmereHeader()
{
    if (auto* workspace = qobject_cast<QuillmereWorkspace*>(m_stack ? m_stack->currentWidget() : nullptr))
        m_residents->setPageTitle(workspace->currentTitle());
}

void MainWindow::showQuillmereTools(const QString& pageId)
{
    if (!m_workspace)
        return;
    static const QStringList communityPages{"home", "news", "wiki", "map"};
    if (communityPages.contains(pageId)) {
        m_workspace->selectPage(pageId);
        m_stack->setCurrentWidget(m_workspace);
        return;
    }
    if (m_pack->isBusy()) {
        showQuillmereHome();
        showQuillmereFeedback(french() ? "La synchronisation du pack est en cours. Attendez sa fin pour modifier les "
                                         "fichiers."
                                       : "Pack synchronization is in progress. Wait before editing its files.");
        return;
    }
    if (!m_pack->instance()) {
        showQuillmereHome();
        showQuillmereFeedback(french()
                                  ? "Installez Quillmere Beta pour ouvrir ses outils. Les réglages du launcher "
                                    "restent accessibles."
                                  : "Install Quillmere Beta to open its tools. Launcher settings remain available.");
        return;
    }
    ensureQuillmerePages();
    m_workspace->setFrench(french());
    m_workspace->refreshContainer();
    if (!pageId.isEmpty())
        m_workspace->selectPage(pageId);
    m_stack->setCurrentWidget(m_workspace);
}

void MainWindow::ensureQuillmerePages()
{
    if (!m_workspace || m_pagesAppended || !m_pack || !m_pack->instance())
        return;
    m_workspace->appendPages(m_host->createInstancePages(m_pack->instance()));
    m_pagesAppended = true;
}

bool MainWindow::showQuillmereInstance(BaseInstance* instance, const QString& pageId)
{
    if (!m_pack || !m_workspace || instance != m_pack->instance())
        return false;
    showQuillmereTools(pageId.isEmpty() ? QStringLiteral("console") : pageId);
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    return true;
}

void MainWindow::showQuillmereSettings(const QString& pageId)
{
    if (!m_stack)
        return;
    if (!m_settingsWorkspace) {
        m_settingsWorkspace = new QuillmereWorkspace(m_stack, false);
        m_settingsWorkspace->setPages(m_host->createSettingsPages(), true);
        m_stack->addWidget(m_settingsWorkspace);
        connect(m_settingsWorkspace, &QuillmereWorkspace::titleChanged, this, &MainWindow::refreshQuillmereHeader);
        connect(m_settingsWorkspace, &QuillmereWorkspace::homeRequested, this, &MainWindow::showQuillmereHome);
        connect(m_settingsWorkspace, &QuillmereWorkspace::settingsApplied, this, [this] {
            m_host->settingsApplied();
            refreshQuillmereHome();
        });
    }
    m_settingsWorkspace->setFrench(french());
    m_host->settingsAboutToOpen();
    if (!pageId.isEmpty())
        m_settingsWorkspace->selectPage(pageId);
    m_stack->setCurrentWidget(m_settingsWorkspace);
}
