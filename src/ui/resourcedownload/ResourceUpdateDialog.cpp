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
#include "resources/DependencyUpdates.h"
#include "resources/FlameCheckUpdate.h"
#include "resources/GetModDependenciesTask.h"
#include "resources/ModFolderModel.h"
#include "resources/ModrinthCheckUpdate.h"
#include "resources/Resource.h"
#include "resources/ResourceFolderModel.h"
#include "resources/UpdateChecksTask.h"
#include "resources/UpdateMetadataStep.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/ChooseProviderDialog.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/dialogs/ProgressDialog.h"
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
    explicit ProviderDialogQuestions(QWidget* parent) : m_parent(parent) {}

    bool askProvider(const Resource& resource, Choice& choice) override
    {
        ChooseProviderDialog dialog(m_parent, false, true);
        dialog.setDescription(
            ResourceUpdateDialog::tr("The resource '%1' does not have a metadata yet. We need to generate it in order "
                                     "to track relevant information on how to update this mod. To do this, please "
                                     "select a mod provider which we can use to check for updates for this mod.")
                .arg(resource.name()));
        const bool accepted = dialog.exec() == QDialog::Accepted;
        const ChooseProviderDialog::Choice answer = dialog.choice();
        choice = {answer.skipRest, answer.applyToRest, answer.tryOthers, answer.provider};
        return accepted;
    }

private:
    QWidget* m_parent;
};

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
}  // namespace

ResourceUpdateDialog::ResourceUpdateDialog(QWidget* parent,
                                           BaseInstance* instance,
                                           ResourceFolderModel* resourceModel,
                                           QList<Resource::Ptr> candidates,
                                           bool includeDeps,
                                           QList<ModPlatform::ModLoaderType> loaders)
    : ReviewMessageBox(parent, tr("Confirm resources to update"), QString())
    , m_parent(parent)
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
}

void ResourceUpdateDialog::toggleDependencies()
{
    m_dependenciesChecked = !m_dependenciesChecked;
    for (QTreeWidgetItem* row : std::as_const(m_dependencyRows))
        row->setCheckState(0, m_dependenciesChecked ? Qt::Checked : Qt::Unchecked);
}

ResourceUpdateDialog::~ResourceUpdateDialog() = default;

void ResourceUpdateDialog::showError(const QString& reason)
{
    CustomMessageBox::selectable(this, tr("Error"), reason, QMessageBox::Critical)->exec();
}

void ResourceUpdateDialog::showWarnings(const QStringList& warnings)
{
    if (!warnings.isEmpty())
        CustomMessageBox::selectable(this, tr("Warnings"), warnings.join('\n'), QMessageBox::Warning)->exec();
}

void ResourceUpdateDialog::endAborted()
{
    m_aborted = true;
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

bool ResourceUpdateDialog::ensureMetadata()
{
    const auto* game = dynamic_cast<const GameFilesOwner*>(m_instance);
    if (!game || !m_resourceModel)
        return false;
    UpdateMetadataStep step(game->gameFilesNetwork(), m_resourceModel->indexDir(), concurrencyOf(m_instance));
    connect(&step, &UpdateMetadataStep::lookupFailed, this, &ResourceUpdateDialog::showError);
    ProviderDialogQuestions questions(this);
    QList<Resource*> candidates;
    for (const Resource::Ptr& candidate : m_candidates)
        candidates.append(candidate.get());
    Task::Ptr task = step.prepare(candidates, questions);

    ProgressDialog progress(m_parent);
    progress.setSkipButton(true, tr("Abort"));
    progress.setWindowTitle(tr("Generating metadata..."));
    const bool done = progress.execWithTask(task.get()) != QDialog::Rejected;
    m_modrinthUpdates = step.modrinthUpdates();
    m_flameUpdates = step.flameUpdates();
    m_failedMetadata = step.failedMetadata();
    for (QList<Resource*>* list : {&m_modrinthUpdates, &m_flameUpdates}) {
        for (Resource* changed : takeChanged(*list))
            m_failedMetadata.append({changed, tr("The file changed or was removed while its metadata was looked up.")});
    }
    return done;
}

QList<Resource*> ResourceUpdateDialog::takeChanged(QList<Resource*>& list)
{
    QList<Resource*> changed;
    list.removeIf([&changed](Resource* resource) {
        if (!resource->changedOnDisk())
            return false;
        changed.append(resource);
        return true;
    });
    return changed;
}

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
        if (box.exec() == QDialog::Rejected) {
            endAborted();
            return;
        }
    }

    const auto* game = dynamic_cast<const GameFilesOwner*>(m_instance);
    const PackProfile* profile = game ? game->getPackProfile() : nullptr;
    const auto minecraft = profile ? profile->getComponent(QStringLiteral("net.minecraft")) : nullptr;
    if (!minecraft) {
        showError(tr("The instance has no Minecraft version to check updates for."));
        endAborted();
        return;
    }
    const std::vector<Version> gameVersions{Version(minecraft->getVersion())};
    const Net::Context& net = game->gameFilesNetwork();

    // Both checks run at once; their reports are kept apart so the list reads Modrinth's first, then CurseForge's.
    UpdateChecksTask checks(tr("Checking for updates"), 2);
    QList<UpdateReports::CheckFailure> modrinthFailures, flameFailures;
    if (!m_modrinthUpdates.isEmpty()) {
        m_modrinthCheck = makeShared<ModrinthCheckUpdate>(net, m_modrinthUpdates, gameVersions, m_loaders,
                                                          m_resourceModel, concurrencyOf(m_instance));
        connect(m_modrinthCheck.get(), &CheckUpdateTask::checkFailed, this,
                [&modrinthFailures](Resource* resource, const QString& reason, const QUrl& recoverUrl) {
                    modrinthFailures.append({resource, reason, recoverUrl});
                });
        checks.addTask(m_modrinthCheck);
    }
    if (!m_flameUpdates.isEmpty()) {
        m_flameCheck = makeShared<FlameCheckUpdate>(net, m_flameUpdates, gameVersions, m_loaders, m_resourceModel);
        connect(m_flameCheck.get(), &CheckUpdateTask::checkFailed, this,
                [&flameFailures](Resource* resource, const QString& reason, const QUrl& recoverUrl) {
                    flameFailures.append({resource, reason, recoverUrl});
                });
        checks.addTask(m_flameCheck);
    }
    connect(&checks, &Task::failed, this, &ResourceUpdateDialog::showError);
    // A check notes a failed request as a warning and goes on without it.
    connect(&checks, &Task::succeeded, this, [this, &checks] {
        QStringList warnings = checks.warnings();
        for (CheckUpdateTask* check : {static_cast<CheckUpdateTask*>(m_modrinthCheck.get()),
                                       static_cast<CheckUpdateTask*>(m_flameCheck.get())}) {
            if (check)
                warnings += check->warnings();
        }
        showWarnings(warnings);
    });
    {
        ProgressDialog progress(m_parent);
        progress.setSkipButton(true, tr("Abort"));
        progress.setWindowTitle(tr("Checking for updates..."));
        const bool rejected = progress.execWithTask(&checks) == QDialog::Rejected;
        // The lists live on this stack; a check that outlives the run must not reach them.
        for (CheckUpdateTask* check : {static_cast<CheckUpdateTask*>(m_modrinthCheck.get()),
                                       static_cast<CheckUpdateTask*>(m_flameCheck.get())}) {
            if (check)
                disconnect(check, &CheckUpdateTask::checkFailed, this, nullptr);
        }
        if (rejected) {
            endAborted();
            return;
        }
    }
    m_failedCheck.append(modrinthFailures);
    m_failedCheck.append(flameFailures);
    // What the platforms offer for a file that changed or went meanwhile would replace the wrong file.
    QSet<QString> changedNames;
    for (QList<Resource*>* list : {&m_modrinthUpdates, &m_flameUpdates}) {
        for (Resource* changed : takeChanged(*list)) {
            changedNames.insert(changed->name());
            const bool reported = std::any_of(m_failedCheck.cbegin(), m_failedCheck.cend(),
                                              [changed](const auto& failure) { return failure.resource == changed; });
            if (!reported)
                m_failedCheck.append({changed, tr("The file changed or was removed while checking for updates."), {}});
        }
    }

    QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> chosen;
    for (CheckUpdateTask* check :
         {static_cast<CheckUpdateTask*>(m_modrinthCheck.get()), static_cast<CheckUpdateTask*>(m_flameCheck.get())}) {
        if (!check)
            continue;
        for (const CheckUpdateTask::Update& update : check->takeUpdates()) {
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
        if (box.exec() == QDialog::Rejected) {
            endAborted();
            return;
        }
        if (box.isOptionChecked()) {
            for (const UpdateReports::CheckFailure& failure : std::as_const(m_failedCheck)) {
                if (!failure.resource->changedOnDisk())
                    failure.resource->enable(EnableAction::DISABLE);
            }
        }
    }

    auto* mods = qobject_cast<ModFolderModel*>(m_resourceModel);
    const SettingsObject* global = m_instance->globalSettings();
    if (m_includeDeps && mods && !(global && global->get("ModDependenciesDisabled").toBool())) {
        GetModDependenciesTask resolution(m_instance, mods, chosen);
        connect(&resolution, &Task::failed, this, &ResourceUpdateDialog::showError);
        connect(&resolution, &Task::succeeded, this, [this, &resolution] { showWarnings(resolution.warnings()); });
        ProgressDialog progress(m_parent);
        progress.setSkipButton(true, tr("Abort"));
        progress.setWindowTitle(tr("Checking for dependencies..."));
        if (progress.execWithTask(&resolution) == QDialog::Rejected) {
            endAborted();
            return;
        }
        DependencyUpdates rows(net, m_resourceModel, resolution.getFoundDependencies(), resolution.getExtraInfo());
        ProgressDialog changelogs(m_parent);
        changelogs.setSkipButton(true, tr("Abort"));
        changelogs.setWindowTitle(tr("Checking for dependencies..."));
        if (changelogs.execWithTask(&rows) == QDialog::Rejected) {
            endAborted();
            return;
        }
        for (const DependencyUpdates::Row& row : rows.takeRows()) {
            appendResource(row.update, row.requiredBy);
            m_tasks.insert(row.update.name, row.update.download);
        }
    }

    QTreeWidget* tree = m_tree;
    if (tree->topLevelItemCount() > 0) {
        tree->sortItems(0, Qt::AscendingOrder);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->sortChildren(0, Qt::DescendingOrder);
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

    const auto detail = [item](const QString& text, const QVariant& value = {}) {
        auto* child = new QTreeWidgetItem(item);
        child->setText(0, text);
        if (value.isValid())
            child->setData(0, Qt::UserRole, value);
        return child;
    };
    const QString provider = ModPlatform::ProviderCapabilities::readableName(update.provider);
    detail(tr("Provider: %1").arg(provider), provider);
    detail(tr("Old version: %1").arg(update.oldVersion), update.oldVersion);
    detail(tr("New version: %1").arg(update.newVersion), update.newVersion);
    if (update.newVersionType) {
        const QString type = update.newVersionType->toString();
        detail(tr("New Version Type: %1").arg(type), type);
    }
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
    changelogItem->setData(0, Qt::UserRole, update.changelog);
    auto* view = new QTextBrowser(m_tree);
    const QString html = update.provider == ModPlatform::ResourceProvider::MODRINTH ? markdownToHTML(update.changelog)
                                                                                    : update.changelog;
    view->setHtml(StringUtils::htmlListPatch(html));
    // Links go through one handler that lets only web addresses out.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    connect(view, &QTextBrowser::anchorClicked, view, &openChangelogLink);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tree->setItemWidget(changelogItem, 0, view);
}

QList<shared_qobject_ptr<ResourceDownloadTask>> ResourceUpdateDialog::getTasks() const
{
    QList<shared_qobject_ptr<ResourceDownloadTask>> tasks;
    const QTreeWidget* tree = m_tree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            // Rows of one name share their task; it is handed out once.
            const auto task = m_tasks.value(item->text(0));
            if (task && !tasks.contains(task))
                tasks.append(task);
        }
    }
    return tasks;
}
