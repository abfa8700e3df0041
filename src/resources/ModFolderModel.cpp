/*
 * Shows a folder of mods as a table and keeps a two-way graph of which mods require which. Parse
 * results are moved into the mods as they arrive, and once no parse is pending the graph is
 * rebuilt and the two count columns follow from it. Enabling walks the graph towards dependencies
 * and disabling towards dependants, so the user can be asked about the mods affected. The graph
 * holds raw pointers, so a mod must be taken out of it before its row goes or its object is
 * replaced. Icons are requested while painting and trigger a repaint when their read ends.
 */
#include "ModFolderModel.h"

#include <QFileInfo>

#include "modplatform/packwiz/Packwiz.h"
#include "resources/LocalModParseTask.h"
#include "resources/ResourceImageQueue.h"
#include "resources/ResourceKinds.h"
#include "resources/ResourceQuestions.h"

namespace {
// The mods that `mods` reach through `relation`, directly or through others, whose state is not the wanted one
// yet. Mods in the wanted state are walked through but not returned; `seen` ends cycles and repeated visits.
QSet<Mod*> collectMods(const QSet<Mod*>& mods,
                       const ModFolderModel::Relation& relation,
                       QSet<QString>& seen,
                       bool shouldBeEnabled)
{
    // Mods of this round may not be in seen yet when an earlier one reaches them, so their ids are
    // checked separately. Otherwise a selected mod could be reported as an extra one.
    QSet<QString> startIds;
    for (const Mod* mod : mods)
        startIds.insert(mod->mod_id());
    QSet<Mod*> result;
    QSet<Mod*> toCheck;
    for (Mod* mod : mods) {
        const QString id = mod->mod_id();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        for (Mod* affected : relation.value(id)) {
            const QString affectedId = affected->mod_id();
            if (startIds.contains(affectedId) || seen.contains(affectedId))
                continue;
            // Queued whatever its state, since a mod already in the wanted state may lead to one
            // that is not. Enabling A, where A requires B, B requires C and only C is disabled,
            // queues B without returning it; the next round returns C.
            toCheck.insert(affected);
            if (affected->enabled() != shouldBeEnabled)
                result.insert(affected);
        }
    }
    if (!toCheck.isEmpty())
        result.unite(collectMods(toCheck, relation, seen, shouldBeEnabled));
    return result;
}

QString metadataKey(ModPlatform::ResourceProvider provider, const QVariant& projectId)
{
    // The type id keeps a number 42 apart from the text "42", and the provider keeps equal project
    // ids of two providers apart.
    return QString("%1/%2/%3").arg(int(provider)).arg(projectId.typeId()).arg(projectId.toString());
}
}  // namespace

ModFolderModel::ModFolderModel(const QDir& folder,
                               BaseInstance* instance,
                               bool isIndexed,
                               bool createFolder,
                               QObject* parent)
    : ResourceFolderModel(folder, instance, isIndexed, createFolder, parent)
    , m_icons(new ResourceImageQueue([this](const Resource& mod) { return holds(mod); }, this))
{
    // The column lists run in parallel with 13 entries, and the position is the column number.
    // Adding or moving a column means changing each list, the sizes and indexes below, the numbers
    // used in data() and the first column that removalLanded() refreshes.
    m_columnNames = {"Enable",       "Image",    "Name",       "Version", "Last Modified",
                     "Provider",     "Size",     "Side",       "Loaders", "Minecraft Versions",
                     "Release Type", "Requires", "Required By"};
    m_columnNamesTranslated = {
        tr("Enable"),       tr("Image"),    tr("Name"),       tr("Version"), tr("Last Modified"),
        tr("Provider"),     tr("Size"),     tr("Side"),       tr("Loaders"), tr("Minecraft Versions"),
        tr("Release Type"), tr("Requires"), tr("Required By")};
    m_columnToolTips = {tr("Is the mod enabled?"),
                        QString(),
                        tr("The name of the mod."),
                        tr("The version of the mod."),
                        tr("The date and time this mod was last changed (or added)."),
                        tr("The source provider of the mod."),
                        tr("The size of the mod."),
                        tr("On what environment the mod is running."),
                        tr("The mod loader."),
                        tr("The supported minecraft versions."),
                        tr("The release type."),
                        tr("For each mod, the number of other mods it depends on."),
                        tr("For each mod, the number of other mods which depend on it.")};
    // The image column has no order of its own and sorts by name.
    m_columnSortKeys = {SortType::ENABLED,    SortType::NAME,          SortType::NAME,         SortType::VERSION,
                        SortType::DATE,       SortType::PROVIDER,      SortType::SIZE,         SortType::SIDE,
                        SortType::LOADERS,    SortType::GAME_VERSIONS, SortType::RELEASE_TYPE, SortType::REQUIRES,
                        SortType::REQUIRED_BY};
    m_columnResizeModes = QList<ResizeMode>(13, ResizeMode::Interactive);
    m_columnResizeModes[2] = ResizeMode::Stretch;
    m_columnsHideable = QList<bool>(13, true);
    // Enable and Name stay visible; the other columns may be hidden.
    m_columnsHideable[0] = false;
    m_columnsHideable[2] = false;

    connect(this, &ResourceFolderModel::parseFinished, this, &ModFolderModel::onParseFinished);
    connect(m_icons, &ResourceImageQueue::imageRead, this,
            [](const Resource* mod, const QImage& icon) { static_cast<const Mod*>(mod)->setIcon(icon); });
    // The id is looked up again because the row may have moved or gone while the icon was being
    // read. The repaint makes data() ask for the icon afresh, which by then can come from the
    // cache.
    connect(m_icons, &ResourceImageQueue::readEnded, this, [this](const QString& id) {
        const auto row = m_resourcesIndex.constFind(id);
        if (row != m_resourcesIndex.constEnd())
            emit dataChanged(index(row.value(), 1), index(row.value(), 1), {Qt::DecorationRole});
    });
    // This signal comes before the rows go, so at(row) still reaches each mod and its pointers can
    // be taken out of the relations in time.
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            forget(static_cast<const Mod*>(&at(row)));
    });
}

QString ModFolderModel::unreadableText()
{
    return tr("This file cannot be read as a mod: it may be damaged or only partly downloaded.");
}

QVariant ModFolderModel::data(const QModelIndex& index, int role) const
{
    if (!validateIndex(index))
        return {};
    const int row = index.row();
    const int column = index.column();
    const Mod& mod = static_cast<const Mod&>(at(row));
    if (role == Qt::DisplayRole) {
        switch (column) {
            case 3:
                // Loose files and folders show their kind in the version column, even if a version
                // was parsed.
                if (mod.type() == ResourceType::SINGLEFILE)
                    return tr("File");
                if (mod.type() == ResourceType::FOLDER)
                    return tr("Folder");
                if (mod.unreadable())
                    return tr("Unreadable");
                return mod.version();
            case 7:
                return mod.side();
            case 8:
                return mod.loaders();
            case 9:
                return mod.mcVersions();
            case 10:
                return mod.releaseType();
            case 11:
                return mod.requiresCount();
            case 12:
                return mod.requiredByCount();
            default:
                break;
        }
    }
    if (role == Qt::DecorationRole && column == 1) {
        const QPixmap icon = mod.icon(QSize(32, 32), Qt::KeepAspectRatioByExpanding);
        // Painting does not wait for the read: this call returns a null icon, and the repaint
        // after the read fills it in.
        if (icon.isNull())
            m_icons->request(mod, mod.iconRead());
        return icon;
    }
    if (role == Qt::SizeHintRole && column == 1)
        return QSize(32, 32);
    if (role == Qt::BackgroundRole)
        return rowBackground(row);
    // Comes before the column mapping, so the warning appears on whichever column the pointer
    // rests.
    if (role == Qt::ToolTipRole && mod.unreadable())
        return unreadableText();
    // Maps this model's columns to those of the base model, with -1 for columns the base is not
    // asked about. Last Modified is column 4 here and 2 there. Columns from 7 on lie past the end
    // of the table and get an empty value for roles not handled above.
    static const int baseColumn[] = {0, -1, 1, -1, 2, 3, 4};
    if (column < int(std::size(baseColumn)) && baseColumn[column] >= 0)
        return ResourceFolderModel::data(this->index(row, baseColumn[column]), role);
    return {};
}

QVariant ModFolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The image column has no tooltip.
    if (role == Qt::ToolTipRole && section == 1)
        return {};
    return ResourceFolderModel::headerData(section, orientation, role);
}

Task* ModFolderModel::createParseTask(const Resource::Ptr& resource)
{
    return ResourceKinds::mods().createParseTask(m_nextResolutionTicket.load(), resource);
}

ResourceFolderLoadTask::CreateFunc ModFolderModel::resourceFactory() const
{
    return ResourceKinds::mods().createResource;
}

QList<Mod*> ModFolderModel::allMods() const
{
    QList<Mod*> mods;
    // The cast relies on each resource of this model being a Mod, so resourceFactory() must go on
    // creating mods.
    for (Resource* resource : allResources())
        mods.append(static_cast<Mod*>(resource));
    return mods;
}

QList<Mod*> ModFolderModel::selectedMods(const QModelIndexList& indexes) const
{
    QList<Mod*> mods;
    for (Resource* resource : selectedResources(indexes))
        mods.append(static_cast<Mod*>(resource));
    return mods;
}

bool ModFolderModel::isValid() const
{
    const QFileInfo folder(m_dir.absolutePath());
    return folder.isDir() && folder.isReadable();
}

QStringList ModFolderModel::requiresList(const QString& modId) const
{
    QStringList names;
    for (const Mod* mod : m_requiresMap.value(modId))
        names.append(mod->name());
    return names;
}

QStringList ModFolderModel::requiredByList(const QString& modId) const
{
    QStringList names;
    for (const Mod* mod : m_requiredByMap.value(modId))
        names.append(mod->name());
    return names;
}

QModelIndexList ModFolderModel::indexesOf(const QSet<Mod*>& mods) const
{
    QModelIndexList indexes;
    for (const Mod* mod : mods) {
        // Mods that no longer have a row are skipped, so the result can be shorter than the set.
        // Its order is that of the set, not of the rows.
        const auto row = m_resourcesIndex.constFind(mod->internalId());
        if (row != m_resourcesIndex.constEnd())
            indexes.append(index(row.value(), 0));
    }
    return indexes;
}

QList<Resource::Ptr> ModFolderModel::held(const QSet<Mod*>& mods) const
{
    QList<Resource::Ptr> handles;
    for (const Mod* mod : mods) {
        // Turns raw pointers into owning handles, leaving out mods the model no longer finds.
        if (Resource::Ptr handle = find(mod->internalId()))
            handles.append(handle);
    }
    return handles;
}

QModelIndexList ModFolderModel::getAffectedMods(const QModelIndexList& indexes, EnableAction action) const
{
    // A toggle has no single direction to follow: each selected mod may go either way.
    if (indexes.isEmpty() || action == EnableAction::TOGGLE)
        return {};
    const QList<Mod*> selected = selectedMods(indexes);
    const QSet<Mod*> selection(selected.cbegin(), selected.cend());
    QSet<QString> seen;
    if (action == EnableAction::ENABLE)
        return indexesOf(collectMods(selection, m_requiresMap, seen, true));
    // Disabling follows the relation backwards, to the mods that need the selected ones.
    return indexesOf(collectMods(selection, m_requiredByMap, seen, false));
}

bool ModFolderModel::setResourceEnabled(const QModelIndexList& indexes, EnableAction action)
{
    if (indexes.isEmpty())
        return false;
    QSet<Mod*> toEnable;
    QSet<Mod*> toDisable;
    for (Mod* mod : selectedMods(indexes)) {
        // A toggle is decided per mod, so one selection can fill both sets.
        const bool enable = action == EnableAction::ENABLE || (action == EnableAction::TOGGLE && !mod->enabled());
        (enable ? toEnable : toDisable).insert(mod);
    }
    // Shared, so a mod reached while enabling is not offered again for disabling.
    QSet<QString> seen;
    // Runs first and so has precedence: a mod visited here is skipped by the disabling walk below.
    const QSet<Mod*> requiredToEnable = collectMods(toEnable, m_requiresMap, seen, true);
    const QSet<Mod*> requiredToDisable = collectMods(toDisable, m_requiredByMap, seen, false);

    // Handles: a reload while the question is open may replace or drop any of them.
    QList<Resource::Ptr> disabling = held(toDisable);
    QList<Resource::Ptr> enabling = held(toEnable);
    if (!requiredToEnable.isEmpty() || !requiredToDisable.isEmpty()) {
        const QString ignoring = tr("Ignoring them may break the game.");
        QString title;
        QString text;
        QString noText;
        QString yesText;
        if (requiredToEnable.isEmpty()) {
            title = tr("Confirm disable");
            text = tr("The disabled mod(s) are required by %n mod(s).\n", nullptr, int(requiredToDisable.size())) +
                   tr("Would you like to disable them as well?\n") + ignoring;
            noText = tr("Only Disable Selected");
            yesText = tr("Disable Required");
        } else if (requiredToDisable.isEmpty()) {
            title = tr("Confirm enable");
            text = tr("The enabled mod(s) require %n mod(s).\n", nullptr, int(requiredToEnable.size())) +
                   tr("Would you like to enable them as well?\n") + ignoring;
            noText = tr("Only Enable Selected");
            yesText = tr("Enable Required");
        } else {
            title = tr("Confirm toggle");
            text = tr("Toggling these mod(s) will cause changes to other mods.\n") +
                   tr("%n mod(s) will be enabled\n", nullptr, int(requiredToEnable.size())) +
                   tr("%n mod(s) will be disabled\n", nullptr, int(requiredToDisable.size())) +
                   tr("Do you want to automatically apply these related changes?\n") + ignoring;
            noText = tr("Only Toggle Selected");
            yesText = tr("Toggle Required Mods");
        }
        // Taken before the question opens, because the raw pointers in the two sets may dangle
        // once it returns.
        const QList<Resource::Ptr> alsoDisabling = held(requiredToDisable);
        const QList<Resource::Ptr> alsoEnabling = held(requiredToEnable);
        // Without anyone to ask, the answer counts as No: the selected mods change and the related
        // ones are left alone.
        const ResourceQuestions::Choice choice =
            m_questions ? m_questions->choose(title, text, noText, yesText) : ResourceQuestions::Choice::No;
        // Cancel drops the whole request, the selected mods included.
        if (choice == ResourceQuestions::Choice::Cancel)
            return false;
        if (choice == ResourceQuestions::Choice::Yes) {
            disabling.append(alsoDisabling);
            enabling.append(alsoEnabling);
        }
    }
    // While the game runs each half asks on its own; the renames of both go in one change.
    const std::optional<QModelIndexList> disableRows = confirmToggle(indexesOf(disabling));
    // Rows are looked up from the handles only now, since those known before the question may have
    // shifted.
    const std::optional<QModelIndexList> enableRows = confirmToggle(indexesOf(enabling));
    QList<ToggleRequest> requests;
    // A half without rows to apply is left out, and the other half still goes ahead.
    if (disableRows)
        requests.append({*disableRows, EnableAction::DISABLE});
    if (enableRows)
        requests.append({*enableRows, EnableAction::ENABLE});
    const bool taken = requestToggles(requests);
    // True only if both halves were confirmed and the request was taken, so false can also mean
    // that just one half went through.
    return disableRows && enableRows && taken;
}

void ModFolderModel::removalLanded()
{
    // The removed mods are those taken for removal, which no longer have a type: no look at the disk per
    // dependency. A file that stayed comes back with the reload that follows.
    const auto prune = [](QSet<Mod*>& mods) {
        mods.removeIf([](const Mod* mod) { return !mod || mod->type() == ResourceType::UNKNOWN; });
    };
    for (Mod* mod : allMods()) {
        const QString id = mod->mod_id();
        // Uses find rather than operator[], which would add an empty set for each mod without
        // relations.
        if (auto it = m_requiredByMap.find(id); it != m_requiredByMap.end())
            prune(*it);
        if (auto it = m_requiresMap.find(id); it != m_requiresMap.end())
            prune(*it);
    }
    // Only the last two columns, Requires and Required By, depend on the counts.
    refreshCounts(11);
}

void ModFolderModel::onUpdateSucceeded()
{
    ResourceFolderModel::onUpdateSucceeded();
    // Rows may have gone without any parse to follow; the counts must not keep them.
    if (!hasPendingParseTasks())
        rebuildGraph();
}

void ModFolderModel::onParseSucceeded(int ticket, const QString& resourceId)
{
    // Drops the result of a parse that has been superseded, so old details cannot overwrite newer
    // ones.
    if (!isCurrentParse(ticket, resourceId))
        return;
    const int row = m_resourcesIndex.value(resourceId);
    auto* task = static_cast<LocalModParseTask*>(m_activeParseTasks.value(ticket).get());
    const Resource::Ptr resource = find(resourceId);
    if (task && resource) {
        LocalModParseTask::ResultPtr result = task->result();
        // The details are moved out of the task's result, so the result must not be read for them
        // afterwards.
        static_cast<Mod*>(resource.get())->finishResolvingWithDetails(std::move(result->details));
    }
    // The whole row is announced because the details feed several columns, among them name,
    // version and icon.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ModFolderModel::onParseFinished()
{
    // Each finished parse arrives here, but linking waits for the last one: until a mod is parsed,
    // its id and dependencies are not known.
    if (hasPendingParseTasks())
        return;
    rebuildGraph();
}

void ModFolderModel::forget(const Mod* mod)
{
    for (Relation* relation : {&m_requiredByMap, &m_requiresMap}) {
        // The mod may sit in the set of any id, so each set is searched, not just the one under
        // its own id. A set left empty stays in the map and counts as 0.
        for (auto it = relation->begin(); it != relation->end(); ++it)
            it->remove(const_cast<Mod*>(mod));
    }
}

void ModFolderModel::rebuildGraph()
{
    // Built from nothing each time, so links from earlier details or metadata cannot linger.
    m_requiredByMap.clear();
    m_requiresMap.clear();
    const QList<Mod*> mods = allMods();
    QHash<QString, Mod*> byId;
    QHash<QString, Mod*> byProject;
    for (Mod* mod : mods) {
        // Of mods that share an id or a project, the first in row order is linked.
        if (!byId.contains(mod->mod_id()))
            byId.insert(mod->mod_id(), mod);
        if (const auto metadata = mod->metadata()) {
            const QString key = metadataKey(metadata->provider, metadata->projectId);
            if (!byProject.contains(key))
                byProject.insert(key, mod);
        }
    }
    // Writes both directions together, which keeps the two maps mirror images. As the values are
    // sets, a dependency named by both the descriptor and the metadata counts once.
    const auto link = [this](Mod* dependant, Mod* dependency) {
        m_requiresMap[dependant->mod_id()].insert(dependency);
        m_requiredByMap[dependency->mod_id()].insert(dependant);
    };
    for (Mod* mod : mods) {
        for (const QString& dependencyId : mod->dependencies()) {
            // Ids with no mod in this folder give a null pointer and are not linked, so the counts
            // cover present mods only.
            if (Mod* dependency = byId.value(dependencyId))
                link(mod, dependency);
        }
        const auto metadata = mod->metadata();
        if (!metadata)
            continue;
        for (const ModPlatform::Dependency& dependency : metadata->dependencies) {
            // Other kinds of dependency must not lead to an offer to enable or disable mods.
            if (dependency.type != ModPlatform::DependencyType::REQUIRED)
                continue;
            // Project ids are looked up under the dependant's own provider, so a mod whose
            // metadata names another provider is not matched here.
            if (Mod* required = byProject.value(metadataKey(metadata->provider, dependency.projectId)))
                link(mod, required);
        }
    }
    refreshCounts(0);
}

void ModFolderModel::refreshCounts(int firstColumn)
{
    const QList<Mod*> mods = allMods();
    // The position in the list is used as the row, so allMods() has to keep row order.
    for (int row = 0; row < mods.size(); ++row) {
        Mod* mod = mods.at(row);
        // If A and B both require C, C gets 2 here and A and B each get 1 below. Counts are kept
        // by id, so mods that share an id show the same numbers.
        const int requiredBy = int(m_requiredByMap.value(mod->mod_id()).size());
        const int requiresCount = int(m_requiresMap.value(mod->mod_id()).size());
        // Unchanged rows send no signal, which spares the views needless updates after each
        // rebuild.
        if (mod->requiredByCount() == requiredBy && mod->requiresCount() == requiresCount)
            continue;
        mod->setRequiredByCount(requiredBy);
        mod->setRequiresCount(requiresCount);
        emit dataChanged(index(row, firstColumn), index(row, columnCount() - 1));
    }
}
