/*
 * Walks an update run through its stages and collects the result as rows in a tree.
 * checkCandidates() drives it: ensureMetadata() sorts the candidates into one list per platform in
 * m_updates, the platform checks work on those lists, changed files are taken out, and
 * appendResource() turns the remaining updates and the dependencies into rows. The stages wait in
 * modal dialogs, whose event loops can let the instance or folder model be destroyed, so runWent()
 * is asked after such waits. Rows and downloads are linked by name through m_tasks, which
 * reviewed() reads back.
 */
#include "ResourceUpdateDialog.h"

#include <QDebug>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "gamefiles/GameFilesOwner.h"
#include "instances/BaseInstance.h"
#include "platform/DesktopServices.h"
#include "resources/ChangedResourcesTask.h"
#include "resources/DependencyUpdates.h"
#include "resources/GetModDependenciesTask.h"
#include "resources/ModFolderModel.h"
#include "resources/Resource.h"
#include "resources/ResourceFolderModel.h"
#include "resources/UpdateChecksTask.h"
#include "resources/UpdateMetadataStep.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/SequentialTask.h"
#include "ui/dialogs/ChooseProviderDialog.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/widgets/OutsideTextBrowser.h"
#include "ui/widgets/ScrollMessageBox.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace {
// The provider question, one modal dialog per resource.
class ProviderDialogQuestions final : public ProviderQuestions
{
public:
    ProviderDialogQuestions(QWidget* parent, const ModPlatform::PlatformRegistry& platforms)
        : m_parent(parent), m_platforms(platforms)
    {}

    // Fills in the choice even when the dialog is rejected, so the caller gets both the answer and
    // whether it was accepted.
    bool askProvider(const Resource& resource, Choice& choice) override
    {
        ChooseProviderDialog dialog(m_parent, false, true, m_platforms);
        dialog.setDescription(
            ResourceUpdateDialog::tr("The resource '%1' does not have a metadata yet. We need to generate it in order "
                                     "to track relevant information on how to update this mod. To do this, please "
                                     "select a mod provider which we can use to check for updates for this mod.")
                .arg(resource.name()));
        const bool accepted = dialog.exec() == QDialog::Accepted;
        choice = dialog.choice();
        return accepted;
    }

private:
    QWidget* m_parent;
    const ModPlatform::PlatformRegistry& m_platforms;
};

// The setting counts only when it is a positive number: a null instance, no global settings, 0, -3
// or text that is no number gives 10, while 4 gives 4.
int concurrencyOf(const BaseInstance* instance)
{
    const SettingsObject* global = instance ? instance->globalSettings() : nullptr;
    const int width = global ? global->get("NumberOfConcurrentTasks").toInt() : 0;
    return width > 0 ? width : 10;
}

// Only web addresses leave the launcher from a changelog.
void openChangelogLink(const QUrl& url)
{
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http"))
        DesktopServices::openUrl(url);
}

// Text that is already HTML must skip the Markdown step. Both kinds go through the list patch, and
// both callers use this function, so a text looks the same whichever of them converts it.
QString changelogHtml(const QString& text, bool isHtml)
{
    return StringUtils::htmlListPatch(isHtml ? text : markdownToHTML(text));
}
}  // namespace

// The base class is constructed before the members, so its widgets already exist when findChild()
// looks them up by object name. The names must match those of the base box: the pointers are used
// without a null check.
ResourceUpdateDialog::ResourceUpdateDialog(QWidget* parent,
                                           BaseInstance* instance,
                                           ResourceFolderModel* resourceModel,
                                           QList<Resource::Ptr> candidates,
                                           bool includeDeps,
                                           QList<ModPlatform::ModLoaderType> loaders,
                                           ModPlatform::PlatformRegistry platforms)
    : ReviewMessageBox(parent, tr("Confirm resources to update"), QString())
    , m_parent(parent)
    , m_platforms(std::move(platforms))
    , m_resourceModel(resourceModel)
    , m_candidates(std::move(candidates))
    , m_instance(instance)
    , m_includeDeps(includeDeps)
    , m_loaders(std::move(loaders))
    , m_tree(findChild<QTreeWidget*>("modTreeWidget"))
    , m_toggleDeps(findChild<QPushButton*>("toggleDepsButton"))
{
    // Only a size: a position of its own would keep it off the centre of its parent.
    resize(800, 600);
    findChild<QLabel*>("explainLabel")->setText(tr("You're about to update the following resources:"));
    findChild<QLabel*>("onlyCheckedLabel")->setText(tr("Only resources with a check will be updated!"));
    // The base box toggles only the entries it added itself; these rows are this dialog's.
    connect(m_toggleDeps, &QPushButton::clicked, this, &ResourceUpdateDialog::toggleDependencies);
    // A changelog's view is made when its row is first opened: hundreds of rich-text views would take seconds.
    connect(m_tree, &QTreeWidget::itemExpanded, this, &ResourceUpdateDialog::showChangelog);
}

// One flag drives all dependency rows, whatever their single ticks are. It starts true, so the
// first click unticks them all and the second ticks them all, including rows that came in
// unticked.
void ResourceUpdateDialog::toggleDependencies()
{
    m_dependenciesChecked = !m_dependenciesChecked;
    for (QTreeWidgetItem* row : std::as_const(m_dependencyRows))
        row->setCheckState(0, m_dependenciesChecked ? Qt::Checked : Qt::Unchecked);
}

ResourceUpdateDialog::~ResourceUpdateDialog() = default;

void ResourceUpdateDialog::showFailure(const Task& failed, const QString& reason)
{
    // The player has seen this failure already, and declined to try again.
    if (!failed.failureAnswered())
        showError(reason);
}

void ResourceUpdateDialog::showError(const QString& reason)
{
    CustomMessageBox::selectable(this, tr("Error"), reason, QMessageBox::Critical)->exec();
}

void ResourceUpdateDialog::showWarnings(const QStringList& warnings)
{
    if (!warnings.isEmpty())
        CustomMessageBox::selectable(this, tr("Warnings"), warnings.join('\n'), QMessageBox::Warning)->exec();
}

// Marks the run as aborted at once for wasAborted(), but leaves the closing to the event loop: a
// queued reject can still take effect if the dialog is opened with exec() after checkCandidates()
// has returned, where a direct call would come too early.
void ResourceUpdateDialog::endAborted()
{
    m_aborted = true;
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// The instance and the model are held in QPointers, which turn null when the object is destroyed;
// an instance marked Gone counts as lost too. Callers must return at once on true, since their
// next steps use those pointers.
bool ResourceUpdateDialog::runWent()
{
    if (m_instance && m_resourceModel && m_instance->currentStatus() != BaseInstance::Gone)
        return false;
    endAborted();
    return true;
}

bool ResourceUpdateDialog::ensureMetadata()
{
    // An instance without game files gives a null cast; checkCandidates() reads the false as an
    // aborted run.
    const auto* game = dynamic_cast<const GameFilesOwner*>(m_instance.data());
    if (!game || !m_resourceModel)
        return false;
    UpdateMetadataStep step(game->gameFilesNetwork(), m_platforms, m_resourceModel->indexDir(),
                            concurrencyOf(m_instance));
    step.setDiskChanges(m_resourceModel->diskChanges());
    ProviderDialogQuestions questions(this, m_platforms);
    QList<Resource*> candidates;
    for (const Resource::Ptr& candidate : m_candidates)
        candidates.append(candidate.get());
    // The provider questions are modal dialogs, so this call can already be a wait; hence the
    // check before going on.
    Task::Ptr task = step.prepare(candidates, questions);
    if (runWent())
        return false;

    ProgressDialog progress(m_parent);
    progress.setSkipButton(true, tr("Abort"));
    progress.setWindowTitle(tr("Generating metadata..."));
    const bool done = progress.execWithTask(task.get()) != QDialog::Rejected;
    if (runWent())
        return false;
    // A failed request whose resources the report lists with its reason is said there, once.
    if (done) {
        for (const QString& reason : step.unlistedLookupFailures())
            showError(reason);
    }
    m_failedMetadata = step.failedMetadata();
    for (const auto& platform : m_platforms.all())
        m_updates[platform->provider()] = step.updatesOf(platform->provider());
    return done;
}

// Runs the whole check before the review is shown. On an early end the rows may be missing or
// incomplete, so a caller must ask wasAborted() and hasNoUpdates() before exec(). Meant for one
// call per dialog: a second one would append its rows to those of the first.
void ResourceUpdateDialog::checkCandidates()
{
    if (!ensureMetadata()) {
        m_aborted = true;
        return;
    }

    if (!m_failedMetadata.isEmpty()) {
        ScrollMessageBox box(m_parent, tr("Metadata generation failed"),
                             tr("Could not generate metadata for the following resources:<br>Do you wish to proceed "
                                "without those resources?"),
                             UpdateReports::metadataFailures(m_failedMetadata));
        if (box.exec() == QDialog::Rejected || runWent()) {
            endAborted();
            return;
        }
    }

    const auto* game = dynamic_cast<const GameFilesOwner*>(m_instance.data());
    const PackProfile* profile = game ? game->getPackProfile() : nullptr;
    const auto minecraft = profile ? profile->getComponent(QStringLiteral("net.minecraft")) : nullptr;
    // A null here covers three cases at once: no game files, no pack profile, or a profile without
    // the game component. Past this test game is known not to be null, which the next lines rely
    // on.
    if (!minecraft) {
        showError(tr("The instance has no Minecraft version to check updates for."));
        endAborted();
        return;
    }
    const std::vector<Version> gameVersions{Version(minecraft->getVersion())};
    const Net::Context& net = game->gameFilesNetwork();

    // The checks run at once; their reports are kept apart so the list reads in the platforms' order.
    auto checks = makeShared<UpdateChecksTask>(tr("Checking for updates"), int(m_platforms.all().size()));
    // A std::map keeps its nodes in place, so the references the handlers take below stay valid
    // while other platforms add their entries.
    std::map<ModPlatform::ResourceProvider, QList<UpdateReports::CheckFailure>> failures;
    for (const auto& platform : m_platforms.all()) {
        const QList<Resource*>& list = m_updates[platform->provider()];
        if (list.isEmpty())
            continue;
        auto check = platform->createUpdateCheck(
            {net, list, gameVersions, m_loaders, m_resourceModel, concurrencyOf(m_instance)});
        QList<UpdateReports::CheckFailure>& reports = failures[platform->provider()];
        connect(check.get(), &CheckUpdateTask::checkFailed, this,
                [&reports](Resource* resource, const QString& reason, const QUrl& recoverUrl) {
                    reports.append({resource, reason, recoverUrl});
                });
        checks->addTask(check);
        m_checks.append(check);
    }
    // A raw pointer for the handlers: capturing the shared one in a connection on the task itself
    // would make the task keep itself alive.
    UpdateChecksTask* const checking = checks.get();
    connect(checking, &Task::failed, this, [this, checking](const QString& reason) { showFailure(*checking, reason); });
    // A check notes a failed request as a warning and goes on without it.
    connect(checking, &Task::succeeded, this, [this, checking] {
        QStringList warnings = checking->warnings();
        for (const auto& check : std::as_const(m_checks))
            warnings += check->warnings();
        showWarnings(warnings);
    });
    // What the platforms offer for a file that changed or went meanwhile would replace the wrong file; which did
    // is found on the pool once the checks are done.
    auto changes = makeShared<ChangedResourcesTask>([this] {
        QList<Resource*> checked;
        for (const auto& entry : m_updates)
            checked += entry.second;
        return checked;
    });
    // The order matters: the search for changed files starts after the checks end, so a file
    // altered during a long check is still caught.
    auto run = makeShared<SequentialTask>(tr("Checking for updates"));
    run->addTask(checks);
    run->addTask(changes);
    {
        ProgressDialog progress(m_parent);
        progress.setSkipButton(true, tr("Abort"));
        progress.setWindowTitle(tr("Checking for updates..."));
        const bool rejected = progress.execWithTask(run.get()) == QDialog::Rejected;
        // The lists live on this stack; a check that outlives the run must not reach them.
        for (const auto& check : std::as_const(m_checks))
            disconnect(check.get(), &CheckUpdateTask::checkFailed, this, nullptr);
        // Looked at after the disconnects, so that an aborted run also drops its handlers before
        // the failures map goes out of scope.
        if (rejected || runWent()) {
            endAborted();
            return;
        }
    }
    // Walks the registry and not the failures map, which is sorted by its keys.
    for (const auto& platform : m_platforms.all())
        m_failedCheck.append(failures[platform->provider()]);
    QSet<QString> changedNames;
    for (auto& entry : m_updates) {
        QList<Resource*>& list = entry.second;
        for (Resource* changed : changes->changed()) {
            if (!list.removeOne(changed))
                continue;
            changedNames.insert(changed->name());
            // A resource the check has already reported keeps that reason and gets no second
            // entry.
            const bool reported = std::any_of(m_failedCheck.cbegin(), m_failedCheck.cend(),
                                              [changed](const auto& failure) { return failure.resource == changed; });
            if (!reported)
                m_failedCheck.append({changed, tr("The file changed or was removed while checking for updates."), {}});
        }
    }

    QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> chosen;
    for (const auto& check : std::as_const(m_checks)) {
        for (const CheckUpdateTask::Update& update : check->takeUpdates()) {
            // The checks worked from lists taken before the change was found, so they may still
            // offer an update for it; without this test the row would appear beside its failure
            // report.
            if (changedNames.contains(update.name))
                continue;
            qDebug() << QString("Mod %1 has an update available!").arg(update.name);
            appendResource(update);
            m_tasks.insert(update.name, update.download);
        }
        chosen.append(check->takeDependencies());
    }

    if (!m_failedCheck.isEmpty()) {
        ScrollMessageBox box(m_parent, tr("Failed to check for updates"),
                             tr("Could not check or get the following resources for updates:<br>Do you wish to "
                                "proceed without those resources?"),
                             UpdateReports::checkFailures(m_failedCheck), "Disable unavailable mods");
        if (box.exec() == QDialog::Rejected || runWent()) {
            endAborted();
            return;
        }
        if (box.isOptionChecked() && m_resourceModel) {
            // Only files the rows still show; the renames run on the folder's queue.
            QList<Resource::Ptr> unavailable;
            for (const UpdateReports::CheckFailure& failure : std::as_const(m_failedCheck)) {
                if (failure.resource && m_resourceModel->holds(*failure.resource))
                    unavailable.append(m_resourceModel->find(failure.resource->internalId()));
            }
            m_resourceModel->requestToggles({{m_resourceModel->indexesOf(unavailable), EnableAction::DISABLE}});
        }
    }

    // Null for any folder but a mod folder, so other kinds of resource skip the dependency stage.
    // Without global settings the stage is not held back.
    auto* mods = qobject_cast<ModFolderModel*>(m_resourceModel);
    const SettingsObject* global = m_instance->globalSettings();
    if (m_includeDeps && mods && !(global && global->get("ModDependenciesDisabled").toBool())) {
        GetModDependenciesTask resolution(m_instance, mods, chosen, m_platforms);
        connect(&resolution, &Task::failed, this,
                [this, &resolution](const QString& reason) { showFailure(resolution, reason); });
        connect(&resolution, &Task::succeeded, this, [this, &resolution] { showWarnings(resolution.warnings()); });
        ProgressDialog progress(m_parent);
        progress.setSkipButton(true, tr("Abort"));
        progress.setWindowTitle(tr("Checking for dependencies..."));
        if (progress.execWithTask(&resolution) == QDialog::Rejected || runWent()) {
            endAborted();
            return;
        }
        // Second half of the stage: the resolved dependencies become rows with the same fields as
        // an ordinary update, in a task with a progress dialog of its own.
        DependencyUpdates rows(net, m_resourceModel, resolution.getFoundDependencies(), resolution.getExtraInfo(),
                               m_platforms);
        ProgressDialog changelogs(m_parent);
        changelogs.setSkipButton(true, tr("Abort"));
        changelogs.setWindowTitle(tr("Checking for dependencies..."));
        if (changelogs.execWithTask(&rows) == QDialog::Rejected || runWent()) {
            endAborted();
            return;
        }
        for (const DependencyUpdates::Row& row : rows.takeRows()) {
            // A non-empty requiredBy is what marks a row as a dependency and puts it under the
            // toggle button.
            appendResource(row.update, row.requiredBy);
            m_tasks.insert(row.update.name, row.update.download);
        }
    }

    QTreeWidget* tree = m_tree;
    if (tree->topLevelItemCount() > 0) {
        // Names run upward, but the details inside a row run downward, which with the English
        // labels gives Required by, Provider, Old version, the New version lines and, last, the
        // changelog.
        tree->sortItems(0, Qt::AscendingOrder);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->sortChildren(0, Qt::DescendingOrder);
        convertChangelogs();
    } else {
        m_noUpdates = true;
    }
    if (m_aborted || m_noUpdates)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void ResourceUpdateDialog::appendResource(const CheckUpdateTask::Update& update, const QStringList& requiredBy)
{
    auto* item = new QTreeWidgetItem(m_tree);
    item->setText(0, update.name);
    item->setCheckState(0, update.enabled ? Qt::Checked : Qt::Unchecked);
    if (!update.enabled)
        item->setToolTip(0, tr("Mod was disabled as it may be already installed."));
    item->setExpanded(true);

    // The label is translated text, so the bare value is kept under Qt::UserRole beside it. The
    // default QVariant is invalid and stores nothing; an empty string is valid and is stored.
    const auto detail = [item](const QString& text, const QVariant& value = {}) {
        auto* child = new QTreeWidgetItem(item);
        child->setText(0, text);
        if (value.isValid())
            child->setData(0, Qt::UserRole, value);
        return child;
    };
    // An unknown provider gives an empty name here, and its changelog is treated as HTML further
    // down.
    const auto platform = m_platforms.find(update.provider);
    const QString provider = platform ? platform->readableName() : QString();
    detail(tr("Provider: %1").arg(provider), provider);
    detail(tr("Old version: %1").arg(update.oldVersion), update.oldVersion);
    detail(tr("New version: %1").arg(update.newVersion), update.newVersion);
    if (update.newVersionType) {
        const QString type = update.newVersionType->toString();
        detail(tr("New Version Type: %1").arg(type), type);
    }
    // One name fits on the line itself; with two, such as A and B, the line has no value and each
    // name becomes a child row.
    if (requiredBy.size() == 1) {
        detail(tr("Required by: %1").arg(requiredBy.first()), requiredBy.first());
    } else if (requiredBy.size() > 1) {
        auto* list = detail(tr("Required by:"));
        for (const QString& name : requiredBy)
            new QTreeWidgetItem(list, QStringList{name});
    }
    if (!requiredBy.isEmpty()) {
        m_toggleDeps->show();
        m_dependencyRows.append(item);
    }

    auto* changelogRow = detail(tr("Changelog of the latest version"));
    auto* changelogItem = new QTreeWidgetItem(changelogRow);
    // This item shows no text of its own; showChangelog() later lays a browser widget over it. Its
    // parent row is what the player opens, so that is the row the lookup compares with.
    changelogItem->setData(0, Qt::UserRole, update.changelog);
    m_changelogs.append({changelogItem, update.changelog, !platform || platform->sendsHtml()});
}

void ResourceUpdateDialog::convertChangelogs()
{
    // The worker gets its own copy of the texts and touches no member of the dialog. Results keep
    // the order of the texts, so html[i] belongs to m_changelogs[i], and entries must not be
    // reordered in between. Sorting the tree does not disturb this, as entries refer to their
    // items by pointer.
    QList<std::pair<QString, bool>> texts;
    for (const Changelog& changelog : std::as_const(m_changelogs))
        texts.append({changelog.text, changelog.isHtml});
    runOnPoolFor(
        this,
        [texts] {
            QStringList html;
            for (const auto& [text, isHtml] : texts)
                html.append(changelogHtml(text, isHtml));
            return html;
        },
        [this](const QStringList& html) {
            for (qsizetype i = 0; i < html.size() && i < m_changelogs.size(); ++i)
                m_changelogs[i].html = html[i];
        });
}

void ResourceUpdateDialog::showChangelog(QTreeWidgetItem* row)
{
    // The signal fires for any row that is opened; only the parent of a changelog item matches, so
    // opening an update row itself does nothing here.
    const auto changelog = std::find_if(m_changelogs.begin(), m_changelogs.end(),
                                        [row](const Changelog& entry) { return entry.item->parent() == row; });
    // A row that is closed and opened again already has its view and keeps it.
    if (changelog == m_changelogs.end() || m_tree->itemWidget(changelog->item, 0))
        return;
    // Opened before the pool's conversion came back: this one row is converted here.
    if (!changelog->html)
        changelog->html = changelogHtml(changelog->text, changelog->isHtml);
    auto* view = new OutsideTextBrowser(m_tree);
    view->setHtml(*changelog->html);
    // Links go through one handler that lets only web addresses out.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    connect(view, &QTextBrowser::anchorClicked, view, &openChangelogLink);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tree->setItemWidget(changelog->item, 0, view);
}

// Finds the first candidate with the same provider and project ID as the pack. Both are compared,
// since two platforms could use one ID for different projects, and the IDs are compared as text.
// Candidates without metadata cannot match.
Resource::Ptr ResourceUpdateDialog::candidateOf(const ResourceDownloadTask& task) const
{
    const ModPlatform::IndexedPack::Ptr& pack = task.getPack();
    if (!pack)
        return nullptr;
    for (const Resource::Ptr& candidate : m_candidates) {
        const auto metadata = candidate->metadata();
        if (metadata && metadata->provider == pack->provider &&
            metadata->projectId.toString() == pack->projectId.toString())
            return candidate;
    }
    return nullptr;
}

QList<ResourceUpdateDialog::Reviewed> ResourceUpdateDialog::reviewed() const
{
    QList<Reviewed> rows;
    const QTreeWidget* tree = m_tree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        // Rows of one name share their task; it is handed out once.
        const auto task = m_tasks.value(item->text(0));
        // Two ticked rows called Foo look up the same task; the first adds it and the second is
        // skipped. If only the second is ticked, it adds the task instead. A name without a task
        // is left out.
        if (!task || std::any_of(rows.cbegin(), rows.cend(), [&task](const Reviewed& row) { return row.task == task; }))
            continue;
        rows.append({item->text(0), task, candidateOf(*task)});
    }
    return rows;
}
