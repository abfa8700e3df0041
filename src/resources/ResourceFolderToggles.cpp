// Enabling and disabling the resources of a folder model: the renames run on the folder's queue, the rows
// follow when they land.
#include <QDebug>
#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "instances/BaseInstance.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ResourceQuestions.h"

// Turns a wish to enable or disable rows into file renames and brings the rows up to date
// afterwards. A request is confirmed first if the game runs; requestToggles() then notes each
// wanted state in m_toggles and renameOnPool() hands the renames to m_diskChanges. Their outcomes
// reach landToggles(), which patches the rows through takeRename() and starts another rename where
// the wish changed meanwhile. The entry in m_toggles has to exist before its rename starts, as
// landing takes the wanted state from it.
std::optional<QModelIndexList> ResourceFolderModel::confirmToggle(const QModelIndexList& indexes)
{
    if (!m_instance || !m_instance->isRunning())
        return indexes;
    // Rows can move or go while the question is open, so the resources are held and their rows
    // looked up again after the answer. Without m_questions the answer counts as no.
    const QList<Resource::Ptr> held = heldResources(indexes);
    const bool yes =
        m_questions && m_questions->confirm(tr("Confirm toggle"),
                                            tr("If you enable/disable this resource while the game is running it may "
                                               "crash your game.\nAre you sure you want to do this?"));
    if (!yes)
        return std::nullopt;
    const QModelIndexList rows = indexesOf(held);
    if (rows.size() != held.size())
        qWarning() << "Resources changed on disk while asking to toggle them were left alone";
    return rows;
}

bool ResourceFolderModel::setResourceEnabled(const QModelIndexList& indexes, EnableAction action)
{
    const std::optional<QModelIndexList> rows = confirmToggle(indexes);
    return rows && requestToggles({{*rows, action}});
}

// False means that at least one row cannot be toggled or already shows the wanted state; the
// others go ahead all the same. True only says the wishes were taken: whether the renames worked
// comes with toggleFinished.
bool ResourceFolderModel::requestToggles(const QList<ToggleRequest>& requests)
{
    bool allTaken = true;
    QList<PendingToggle> renames;
    QList<int> askedRows;
    for (const ToggleRequest& request : requests) {
        for (const QModelIndex& index : request.rows) {
            // A selection of whole rows has an index per column; counting column 0 alone keeps
            // TOGGLE from flipping a row several times.
            if (!validateIndex(index) || index.column() != 0)
                continue;
            const Resource::Ptr& resource = m_resources.at(index.row());
            if (!resource->canBeToggled()) {
                allTaken = false;
                continue;
            }
            const auto pending = m_toggles.find(resource.get());
            // A pending wish counts as the state shown. Toggling an enabled file gives shown true,
            // wanted false and a rename; toggling it again before that lands gives shown false,
            // wanted true, and only the entry changes.
            const bool shown = pending != m_toggles.end() ? pending->wanted : resource->enabled();
            const bool wanted =
                request.action == EnableAction::ENABLE || (request.action == EnableAction::TOGGLE && !shown);
            if (wanted == shown) {
                allTaken = false;
                continue;
            }
            askedRows.append(index.row());
            if (pending != m_toggles.end()) {
                // The rename on its way is followed by one back when it lands.
                pending->wanted = wanted;
                continue;
            }
            const PendingToggle toggle{resource, wanted, std::make_shared<RenamedPath>()};
            m_toggles.insert(resource.get(), toggle);
            renames.append(toggle);
        }
    }
    if (!renames.isEmpty())
        renameOnPool(renames);
    // Only the check box shows another state until the files are renamed; the order by state follows them.
    emitRowsChanged(askedRows, 0, {Qt::CheckStateRole});
    return allTaken;
}

// Paths and wanted states are read here, before the run, so the work on the pool touches neither
// the model nor a resource. The three lists share their order: index i is the same toggle in each.
void ResourceFolderModel::renameOnPool(const QList<PendingToggle>& toggles)
{
    QList<std::pair<QString, bool>> files;
    for (const PendingToggle& toggle : toggles)
        files.append({toggle.resource->fileinfo().absoluteFilePath(), toggle.wanted});
    QList<std::shared_ptr<RenamedPath>> paths;
    for (const PendingToggle& toggle : toggles)
        paths.append(toggle.path);
    auto renamed = std::make_shared<QList<Resource::Renamed>>();
    m_diskChanges.run(
        this,
        [files, paths, renamed] {
            for (qsizetype i = 0; i < files.size(); ++i) {
                renamed->append(Resource::renameFile(files.at(i).first, files.at(i).second));
                if (renamed->last().renamed)
                    paths.at(i)->set(renamed->last().file.absoluteFilePath());
            }
            return true;
        },
        [this, toggles, renamed](bool) {
            auto landing = std::make_shared<ToggleLanding>();
            for (qsizetype i = 0; i < toggles.size(); ++i)
                landing->outcomes.append({toggles.at(i).resource, renamed->at(i)});
            landToggles(landing);
        });
}

// Handles one batch over several turns, with the position and the failures kept in `landing`: 600
// outcomes take turns of 250, 250 and 100. Reloading and toggleFinished wait for the last turn, so
// they come once per batch.
void ResourceFolderModel::landToggles(const std::shared_ptr<ToggleLanding>& landing)
{
    // A few hundred rows per turn of the event loop: patching a thousand rows at once would hold the window.
    constexpr qsizetype rowsPerTurn = 250;
    const qsizetype end = std::min(landing->outcomes.size(), landing->next + rowsPerTurn);
    QList<PendingToggle> followUps;
    QList<int> changedRows;
    for (; landing->next < end; ++landing->next) {
        const ToggleOutcome& outcome = landing->outcomes.at(landing->next);
        // Taken out before the checks below, so a skipped outcome leaves no entry that would hold
        // up later toggles. The wish may differ by now from what the pool was asked.
        const PendingToggle pending = m_toggles.take(outcome.resource.get());
        Resource::Ptr resource = outcome.resource;
        // Taken for removal meanwhile: the removal found the file under its new name.
        if (!resource->canBeToggled())
            continue;
        if (outcome.renamed.renamed) {
            if (holds(*resource)) {
                takeRename(resource, outcome.renamed);
            } else {
                // Its row went meanwhile (a parse found it unreadable): a load shows the renamed file.
                landing->reload = true;
                resource = find(outcome.renamed.file.fileName());
                if (!resource || !resource->canBeToggled() || m_toggles.contains(resource.get()))
                    continue;
            }
        } else if (!holds(*resource)) {
            continue;
        }
        changedRows.append(m_resourcesIndex.value(resource->internalId()));
        if (resource->enabled() == pending.wanted)
            continue;
        // Only a rename that worked is followed by another; a failed one is reported, not
        // repeated. If it failed but the user had already toggled back, the state matches the wish
        // above and nothing is reported.
        if (outcome.renamed.renamed)
            followUps.append({resource, pending.wanted, std::make_shared<RenamedPath>()});
        else
            landing->kept.append(resource->fileinfo().fileName());
    }
    for (const PendingToggle& toggle : std::as_const(followUps))
        m_toggles.insert(toggle.resource.get(), toggle);
    if (!followUps.isEmpty())
        renameOnPool(followUps);
    emitRowsChanged(changedRows);
    if (landing->next < landing->outcomes.size()) {
        QMetaObject::invokeMethod(
            this, [this, landing] { landToggles(landing); }, Qt::QueuedConnection);
        return;
    }

    ++m_landedToggles;
    // The flag is cleared only when no toggle is pending, else it stays for a later batch. Testing
    // it before `reload` makes one update() serve both reasons.
    if ((!hasPendingToggles() && std::exchange(m_updateAfterToggles, false)) || landing->reload)
        update();
    const QStringList& kept = landing->kept;
    const QString reason =
        kept.isEmpty() ? QString()
                       : tr("%n file(s) could not be enabled or disabled: %1. The folder may be read-only, the file "
                            "may be gone, or a file of the new name may be there already.",
                            nullptr, int(kept.size()))
                             .arg(kept.join(", "));
    emit toggleFinished(kept.isEmpty(), reason);
}

// The internal id can change with the file, so the index entry is removed under the old id and put
// back under the new one; the row number stays.
void ResourceFolderModel::takeRename(const Resource::Ptr& resource, const Resource::Renamed& renamed)
{
    const int row = m_resourcesIndex.value(resource->internalId());
    m_resourcesIndex.remove(resource->internalId());
    resource->takeRename(renamed, !resource->enabled());
    m_resourcesIndex.insert(resource->internalId(), row);
    if (resource->isResolving()) {
        // The pending parse reads the old name, which no longer exists.
        abortParse(*resource);
        resource->setResolving(false, 0);
        resolveResource(resource);
    }
}

// Rows may come unsorted and repeated: 5, 3, 4, 4, 9 gives one signal for 3 to 5 and one for 9. A
// negative `lastColumn` means up to the last column; no rows, no signal.
void ResourceFolderModel::emitRowsChanged(QList<int> rows, int lastColumn, const QList<int>& roles)
{
    // One signal per run of neighbouring rows: enabling all of a large folder is one change for the views.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (lastColumn < 0)
        lastColumn = columnCount() - 1;
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype last = first;
        while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) + 1)
            ++last;
        emit dataChanged(index(rows.at(first), 0), index(rows.at(last), lastColumn), roles);
        first = last + 1;
    }
}
