/*
 * Hosts the platform pages and turns what is selected on them into a list of download tasks. The
 * selection lives in the pages, not here: getTasks(), removeResource() and setButtonStatus() walk
 * the container's pages each time. Confirming first resolves dependencies and adds them to the
 * selection, then shows the review, and accepts the dialog only if the review is accepted. A
 * subclass constructor has to call initializeContainer() before connectButtons(), which connects
 * to the container.
 */
#include "ResourceDownloadDialog.h"

#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "ResourcePage.h"
#include "ReviewMessageBox.h"
#include "modplatform/packwiz/Packwiz.h"
#include "settings/SettingsObject.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/PageContainer.h"
#include "ui/framework/ProgressDialog.h"

namespace ResourceDownload {

ResourceDownloadDialog::ResourceDownloadDialog(QWidget* parent,
                                               ResourceFolderModel* baseModel,
                                               SettingsObject* settings,
                                               bool suppressInitialSearch)
    : QDialog(parent)
    , m_baseModel(baseModel)
    , m_settings(settings)
    , m_buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help)
    , m_verticalLayout(this)
    , m_suppressInitialSearch(suppressInitialSearch)
{
    setObjectName("ResourceDownloadDialog");
    const QSize parentSize = parent ? parent->size() : QSize();
    // Half the parent's width and three quarters of its height, at least 400 each way: a 1600x900
    // parent gives 800x675. Without a parent the size is QSize(), which is -1x-1, so both sides
    // fall back to 400.
    resize(std::max(400, parentSize.width() / 2), std::max(400, parentSize.height() * 3 / 4));
    setWindowIcon(QIcon::fromTheme("new"));
    m_buttons.setContentsMargins(0, 0, 6, 6);

    auto* ok = m_buttons.button(QDialogButtonBox::Ok);
    // Nothing is selected yet; setButtonStatus() enables the button once a page has a selection.
    ok->setEnabled(false);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setText(tr("Review and confirm"));
    ok->setShortcut(QKeySequence("Ctrl+Return"));
    // Push buttons in a dialog are auto-default, so a focused Cancel or Help would otherwise take
    // the Enter key from OK.
    for (auto which : {QDialogButtonBox::Cancel, QDialogButtonBox::Help}) {
        m_buttons.button(which)->setDefault(false);
        m_buttons.button(which)->setAutoDefault(false);
    }
    setWindowModality(Qt::WindowModal);
}

// Not part of the base constructor, because the dialog passes itself as the page provider and the
// subclass's getPages() cannot be reached through virtual calls until the base has been
// constructed.
void ResourceDownloadDialog::initializeContainer()
{
    m_verticalLayout.setContentsMargins(0, 0, 0, 0);
    m_container = new PageContainer(this, {}, this);
    m_container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_container->layout()->setContentsMargins(0, 0, 0, 0);
    m_verticalLayout.addWidget(m_container);
    m_container->addButtons(&m_buttons);
    connect(m_container, &PageContainer::selectedPageChanged, this, &ResourceDownloadDialog::selectedPageChanged);
    growToFitPages();
}

void ResourceDownloadDialog::growToFitPages()
{
    QSize wanted = sizeHint();
    // Only the wanted size is limited to the screen. With a size of 800x675, a hint of 900x1200
    // and 1920x1040 available, the hint becomes 900x1040 and so does the dialog.
    if (const QScreen* shownOn = parentWidget() ? parentWidget()->screen() : screen())
        wanted = wanted.boundedTo(shownOn->availableGeometry().size());
    // expandedTo() takes the larger value per side, so this never shrinks the dialog.
    resize(size().expandedTo(wanted));
}

// Needs m_container for the Help button, and the subclass's resourcesString() for the tooltip, so
// it too is called from the subclass constructor.
void ResourceDownloadDialog::connectButtons()
{
    auto* ok = m_buttons.button(QDialogButtonBox::Ok);
    ok->setToolTip(tr("Opens a new popup to review your selected %1 and confirm your selection. Shortcut: "
                      "Ctrl+Return")
                       .arg(resourcesString()));
    connect(ok, &QPushButton::clicked, this, &ResourceDownloadDialog::confirm);
    connect(m_buttons.button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &ResourceDownloadDialog::reject);
    connect(m_buttons.button(QDialogButtonBox::Help), &QPushButton::clicked, m_container, &PageContainer::help);
}

void ResourceDownloadDialog::restoreGeometryFromSettings()
{
    const QString key = geometrySaveKey();
    if (key.isEmpty() || !m_settings)
        return;
    // The geometry is binary, so saveGeometryToSettings() stores it as Base64 text and this
    // decodes it. It runs after the first size is set, so a valid saved geometry replaces that
    // size.
    restoreGeometry(QByteArray::fromBase64(m_settings->get(key).toString().toUtf8()));
}

void ResourceDownloadDialog::saveGeometryToSettings()
{
    const QString key = geometrySaveKey();
    if (key.isEmpty() || !m_settings)
        return;
    m_settings->set(key, QString::fromUtf8(saveGeometry().toBase64()));
}

void ResourceDownloadDialog::accept()
{
    saveGeometryToSettings();
    QDialog::accept();
}

void ResourceDownloadDialog::reject()
{
    // Closing with a selection asks first, with No as the default button. An empty selection
    // closes at once.
    const auto tasks = getTasks();
    if (!tasks.isEmpty()) {
        auto* box = CustomMessageBox::selectable(
            this, tr("Confirmation Needed"),
            tr("You have %1 selected resources.\nAre you sure you want to close this dialog?").arg(tasks.size()),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = box->exec();
        box->deleteLater();
        if (answer != QMessageBox::Yes)
            return;
    }
    // Reached only when the dialog really closes; answering No above saves nothing.
    saveGeometryToSettings();
    QDialog::reject();
}

// Collects the selection of all pages, in page order. Before initializeContainer() the list is
// empty.
QList<DownloadTaskPtr> ResourceDownloadDialog::getTasks()
{
    QList<DownloadTaskPtr> tasks;
    if (!m_container)
        return tasks;
    for (auto* page : m_container->getPages()) {
        if (auto* resourcePage = dynamic_cast<ResourcePage*>(page))
            tasks.append(resourcePage->selectedPacks());
    }
    return tasks;
}

void ResourceDownloadDialog::addResource(ModPlatform::IndexedPack::Ptr pack,
                                         ModPlatform::IndexedVersion& version,
                                         const QString& downloadReason)
{
    // Removed from every page first, so a name is selected at most once across platforms: picking
    // a mod on a second page replaces the choice made on the first. The match is by name, not by
    // project id.
    removeResource(pack->name);
    // Goes to the page now shown, also for dependencies added while confirming.
    if (auto* page = selectedPage())
        page->addResourceToPage(pack, version, m_baseModel, downloadReason);
    setButtonStatus();
}

void ResourceDownloadDialog::removeResource(const QString& name)
{
    if (m_container) {
        for (auto* page : m_container->getPages()) {
            if (auto* resourcePage = dynamic_cast<ResourcePage*>(page))
                resourcePage->removeResourceFromPage(name);
        }
    }
    setButtonStatus();
}

// Recomputed from the pages after each add or remove, so OK is enabled exactly when at least one
// page has a selection.
void ResourceDownloadDialog::setButtonStatus()
{
    bool any = false;
    if (m_container) {
        for (auto* page : m_container->getPages()) {
            if (auto* resourcePage = dynamic_cast<ResourcePage*>(page);
                resourcePage && resourcePage->hasSelectedPacks())
                any = true;
        }
    }
    m_buttons.button(QDialogButtonBox::Ok)->setEnabled(any);
}

bool ResourceDownloadDialog::selectPage(QString pageId)
{
    return m_container && m_container->selectPage(pageId);
}

ResourcePage* ResourceDownloadDialog::selectedPage()
{
    return m_container ? dynamic_cast<ResourcePage*>(m_container->selectedPage()) : nullptr;
}

void ResourceDownloadDialog::selectedPageChanged(BasePage* previous, BasePage* selected)
{
    // There is no earlier page the first time, hence no search text to carry over.
    if (!previous)
        return;
    auto* previousPage = dynamic_cast<ResourcePage*>(previous);
    if (!previousPage) {
        qCritical() << "Page '" << previous->displayName() << "' in ResourceDownloadDialog is not a ResourcePage!";
        return;
    }
    if (auto* selectedPage = dynamic_cast<ResourcePage*>(selected))
        selectedPage->setSearchTerm(previousPage->getSearchTerm());
}

ResourceDownloadDialog::DependencyCheck ResourceDownloadDialog::addDependencies(
    QStringList& names,
    QHash<QString, GetModDependenciesTask::PackDependencyExtraInfo>& info)
{
    // No task means there is nothing to resolve, which counts as success and lets the review open.
    auto task = getModDependenciesTask();
    if (!task)
        return DependencyCheck::Done;
    // Connected before the progress dialog's own handlers, so the boxes show while it is still up.
    connect(task.get(), &Task::failed, this, [this, failed = task.get()](const QString& reason) {
        if (failed->failureAnswered())
            return;
        auto* box = CustomMessageBox::selectable(this, tr("Error"), reason, QMessageBox::Critical);
        box->exec();
        box->deleteLater();
    });
    // A weak pointer, because a shared one captured in a connection of the task itself would keep
    // the task alive through its own connection.
    const QPointer<GetModDependenciesTask> weak(task.get());
    connect(task.get(), &Task::succeeded, this, [this, weak] {
        if (!weak || weak->warnings().isEmpty())
            return;
        auto* box =
            CustomMessageBox::selectable(this, tr("Warnings"), weak->warnings().join('\n'), QMessageBox::Warning);
        box->exec();
        box->deleteLater();
    });

    ProgressDialog progress(this);
    progress.setSkipButton(true, tr("Abort"));
    progress.setWindowTitle(tr("Checking for dependencies..."));
    // Anything but Accepted returns before a dependency is added. A task that finished without
    // being aborted has failed, and the handler above has dealt with the reason; one aborted or
    // still running counts as the user's abort.
    if (progress.execWithTask(task.get()) != QDialog::Accepted)
        return task->isFinished() && !task->wasAborted() ? DependencyCheck::Failed : DependencyCheck::Aborted;

    for (const auto& dependency : task->getFoundDependencies()) {
        addResource(dependency->pack, dependency->version, "dependency");
        // The names let confirm() take these entries out again if the review is declined.
        names.append(dependency->pack->name);
    }
    info = task->getExtraInfo();
    return DependencyCheck::Done;
}

void ResourceDownloadDialog::confirm()
{
    // Read after it ran, then gone with this confirmation.
    const std::unique_ptr<ReviewMessageBox> review(
        ReviewMessageBox::create(this, tr("Confirm %1 to download").arg(resourcesString())));
    review->retranslateUi(resourcesString());

    QStringList dependencyNames;
    QHash<QString, GetModDependenciesTask::PackDependencyExtraInfo> extraInfo;
    switch (addDependencies(dependencyNames, extraInfo)) {
        case DependencyCheck::Done:
            break;
        case DependencyCheck::Failed:
            // The player has been told; the selection stays for another try.
            return;
        case DependencyCheck::Aborted:
            // After the progress dialog and this confirmation have unwound.
            QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
            return;
    }

    // Read after the dependencies were added, so the review lists them too. The tasks come grouped
    // by page; sorting merges them into one list by name, ignoring case.
    auto tasks = getTasks();
    std::sort(tasks.begin(), tasks.end(), [](const DownloadTaskPtr& a, const DownloadTaskPtr& b) {
        return a->getPack()->name.compare(b->getPack()->name, Qt::CaseInsensitive) < 0;
    });
    for (const auto& task : tasks) {
        const auto& pack = task->getPack();
        // A pack without an entry gets a default-constructed value, so its list of requiring packs
        // is empty.
        const auto info = extraInfo.value(pack->projectId.toString());
        // A provider the registry does not know is shown with an empty name.
        const auto platform = platforms().find(pack->provider);
        review->appendResource({pack->name, task->getVersion().fileName,
                                platform ? QString::fromLatin1(platform->id()) : QString(), info.requiredBy,
                                task->getVersion().releaseType.toString(), !info.maybeInstalled});
    }

    if (review->exec() == QDialog::Accepted) {
        // What was unticked in the review leaves the pages before accept(), because the caller
        // reads getTasks() afterwards.
        const QStringList deselected = review->deselectedResources();
        for (auto* page : m_container->getPages()) {
            if (auto* resourcePage = dynamic_cast<ResourcePage*>(page)) {
                for (const QString& name : deselected)
                    resourcePage->removeResourceFromPage(name);
            }
        }
        accept();
    } else {
        // Back to the user's own selection, so the next confirmation resolves dependencies afresh
        // instead of treating the earlier ones as chosen by hand.
        for (const QString& name : dependencyNames)
            removeResource(name);
    }
}

// Call after initializeContainer(), since m_container is used unchecked. The page is chosen first
// because openProject() goes to whichever page is selected.
void ResourceDownloadDialog::setResourceMetadata(const std::shared_ptr<Packwiz::V1::Mod>& metadata)
{
    // Each platform's page goes by the platform's id.
    if (const auto platform = platforms().find(metadata->provider))
        selectPage(QString::fromLatin1(platform->id()));
    setWindowTitle(tr("Change %1 version").arg(metadata->name));
    m_container->hidePageList();
    m_buttons.hide();
    if (auto* page = selectedPage())
        page->openProject(metadata->projectId);
}

}  // namespace ResourceDownload
