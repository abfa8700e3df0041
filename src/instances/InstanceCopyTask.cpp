#include "InstanceCopyTask.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <optional>
#include <utility>

#include "filesystem/Clone.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/Links.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/NullInstance.h"
#include "settings/INISettingsObject.h"
#include "tasks/SerialPoolQueue.h"
#include "util/MainThreadCheck.h"

namespace {
const QString settingsFileName = QStringLiteral("instance.cfg");

// Leaves out what the expression matches and, when asked, the settings file at the top of the instance.
FS::PathMatcher exclusionFilter(const QString& filters, bool skipSettingsFile)
{
    if (filters.isEmpty() && !skipSettingsFile)
        return {};
    // An empty expression would match every path.
    std::optional<QRegularExpression> expression;
    if (!filters.isEmpty())
        expression.emplace(filters, QRegularExpression::CaseInsensitiveOption);
    return [expression, skipSettingsFile](const QString& relative) {
        return (skipSettingsFile && relative == settingsFileName) ||
               (expression && expression->match(relative).hasMatch());
    };
}

// What one copy needs, copied for the pool: the worker never touches the task or the source instance.
struct CopyPlan
{
    QString sourceRoot;
    QString sourceGameRoot;
    QString stagingPath;
    FS::PathMatcher pathFilter;
    bool useClone;
    bool useSymLinks;
    bool useHardLinks;
    bool copySavesSeparately;
    bool linkRecursively;
    FS::copy::CopiedFilesSync copiedFilesSync;
};

// The copy's game folder sits where the source's does, relative to its instance folder.
QString newGameRoot(const QString& sourceRoot, const QString& sourceGameRoot, const QString& stagingPath)
{
    const QString relative = QDir(sourceRoot).relativeFilePath(sourceGameRoot);
    if (relative == ".")
        return stagingPath;
    const FS::ConfinedPath inside(stagingPath, relative);
    if (inside.isValid())
        return inside.path();
    const QString dotted = FS::PathCombine(stagingPath, ".minecraft");
    const QString plain = FS::PathCombine(stagingPath, "minecraft");
    return QFileInfo(dotted).isDir() && !QFileInfo::exists(plain) ? dotted : plain;
}

// On the pool: lets the game follow the copy's links into the source.
void writeAllowedSymlinks(const CopyPlan& plan)
{
    MainThreadCheck::warnIfMain("writing the allowed links");
    const QString gameRoot = newGameRoot(plan.sourceRoot, plan.sourceGameRoot, plan.stagingPath);
    const QFileInfo gameFolder(gameRoot);
    // A linked game folder is the source's own: writing into it would change the source.
    if (gameFolder.isSymLink() || !gameFolder.isDir()) {
        qDebug() << "Not adding allowed_symlinks.txt to" << gameRoot << "- it is not a folder of the copy";
        return;
    }
    const QString file = FS::PathCombine(gameRoot, "allowed_symlinks.txt");
    try {
        QByteArray content;
        if (QFileInfo::exists(file)) {
            content = FS::read(file);
            if (!content.endsWith('\n'))
                content.append('\n');
        }
        content.append(plan.sourceGameRoot.toUtf8());
        content.append('\n');
        // A link into the source is replaced by a file of the copy's own.
        if (QFileInfo(file).isSymLink())
            FS::deletePath(file);
        FS::write(file, content);
    } catch (const FS::FileSystemException& e) {
        qCritical() << "Failed to write symlink :" << e.cause();
    }
}

bool cloneFolder(const CopyPlan& plan, const FS::PathMatcher& filter, PoolReporter& report)
{
    FS::clone folderClone(plan.sourceRoot, plan.stagingPath);
    folderClone.setMatcher(filter);
    if (!folderClone(true))
        return false;
    report.setProgress(0, folderClone.clonedCount());
    QStringList cloned;
    QObject::connect(&folderClone, &FS::clone::fileCloned, [&report, &cloned](const QString&, const QString& dst) {
        cloned.append(dst);
        report.advanceProgress();
    });
    // A clone's extents are named in its file's metadata, which must be on disk before the list shows the copy.
    return folderClone() && FS::syncFilesThatExist(cloned);
}

bool copyFolder(const CopyPlan& plan, const FS::PathMatcher& filter, PoolReporter& report)
{
    FS::copy folderCopy(plan.sourceRoot, plan.stagingPath);
    folderCopy.setMatcher(filter);
    folderCopy(true);
    report.setProgress(0, folderCopy.copiedCount());
    QObject::connect(&folderCopy, &FS::copy::fileCopied, [&report] { report.advanceProgress(); });
    // The list shows the copy as whole once it is committed.
    folderCopy.syncCopies(plan.copiedFilesSync);
    return folderCopy();
}

// Copies the worlds that stay out of the link tree, each file advancing the progress.
bool copySaves(const CopyPlan& plan, const std::stop_token& stop, PoolReporter& report)
{
    const QString savesSource = FS::PathCombine(plan.sourceGameRoot, "saves");
    // A source without worlds has nothing to copy separately.
    if (!plan.copySavesSeparately || !QFileInfo(savesSource).isDir())
        return true;
    FS::copy savesCopy(savesSource,
                       FS::PathCombine(newGameRoot(plan.sourceRoot, plan.sourceGameRoot, plan.stagingPath), "saves"));
    savesCopy.setMatcher([stop](const QString&) { return stop.stop_requested(); });
    QObject::connect(&savesCopy, &FS::copy::fileCopied, [&report] { report.advanceProgress(); });
    savesCopy.syncCopies(plan.copiedFilesSync);
    return savesCopy();
}

// How many world files copySaves() will copy; none when there is no world folder to copy.
std::optional<qint64> savesToCopy(const CopyPlan& plan, const std::stop_token& stop)
{
    const QString savesSource = FS::PathCombine(plan.sourceGameRoot, "saves");
    if (!plan.copySavesSeparately || !QFileInfo(savesSource).isDir())
        return std::nullopt;
    FS::copy savesCopy(savesSource,
                       FS::PathCombine(newGameRoot(plan.sourceRoot, plan.sourceGameRoot, plan.stagingPath), "saves"));
    savesCopy.setMatcher([stop](const QString&) { return stop.stop_requested(); });
    savesCopy(true);
    return savesCopy.copiedCount();
}

// How the first run on the pool left the copy.
struct FolderCopyEnd
{
    bool ok = false;
    // Links the launcher could not make itself, for the privileged run; the worlds and the settings file wait
    // for its end.
    std::optional<QList<FS::LinkPair>> privilegedLinks;
};

FolderCopyEnd linkFolder(const CopyPlan& plan,
                         const FS::PathMatcher& filter,
                         const std::stop_token& stop,
                         PoolReporter& report)
{
    qint64 total = 0;
    if (const std::optional<qint64> saves = savesToCopy(plan, stop)) {
        total = *saves;
        report.setProgress(0, total);
    }

    FS::create_link folderLink(plan.sourceRoot, plan.stagingPath);
    folderLink.setRecursive(true)
        .setMaxDepth(plan.linkRecursively ? -1 : 0)
        .setUseHardLinks(plan.useHardLinks)
        .setMatcher(filter)
        .setDebugLogging(true);
    folderLink(true);
    total += folderLink.plannedLinkCount();
    report.setProgress(0, total);
    QObject::connect(&folderLink, &FS::create_link::fileLinked, [&report] { report.advanceProgress(); });
    if (stop.stop_requested())
        return {};

    if (folderLink())
        return {copySaves(plan, stop, report), std::nullopt};
    if (plan.useHardLinks)
        return {};

    report.setProgress(0, total);
    qDebug() << "EXPECTED: Link failure, Windows requires permissions for symlinks";
    qDebug() << "attempting to run with privelage";
    return {false, folderLink.plannedLinks()};
}

bool copySettingsFile(const CopyPlan& plan)
{
    // The copy keeps the source's settings in a file of its own, which the finishing step then rewrites.
    const QString source = FS::PathCombine(plan.sourceRoot, settingsFileName);
    if (!QFileInfo(source).isFile())
        return true;
    const QString target = FS::PathCombine(plan.stagingPath, settingsFileName);
    if (QString error; !FS::copyFileOver(source, target, &error)) {
        qWarning() << "Could not copy the settings file" << source << "to" << target << ":" << error;
        return false;
    }
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther);
    return true;
}

FolderCopyEnd copyInstanceFolder(const CopyPlan& plan, const std::stop_token& stop, PoolReporter& report)
{
    // Once cancelled every entry still to come is skipped, which ends the running operation quickly.
    const FS::PathMatcher filter = [&plan, stop](const QString& relative) {
        return stop.stop_requested() || (plan.pathFilter && plan.pathFilter(relative));
    };
    FolderCopyEnd end;
    if (plan.useClone) {
        end.ok = cloneFolder(plan, filter, report);
    } else if (plan.useSymLinks || plan.useHardLinks) {
        end = linkFolder(plan, filter, stop, report);
        if (end.ok)
            end.ok = copySettingsFile(plan);
    } else {
        end.ok = copyFolder(plan, filter, report);
    }
    end.ok = end.ok && !stop.stop_requested();
    return end;
}

// What is left after the privileged run: the worlds and the settings file.
bool finishPrivilegedCopy(const CopyPlan& plan, bool linked, const std::stop_token& stop, PoolReporter& report)
{
    const bool saved = copySaves(plan, stop, report);
    return linked && saved && copySettingsFile(plan) && !stop.stop_requested();
}
}  // namespace

InstanceCopyTask::InstanceCopyTask(BaseInstance* source, const InstanceCopyPrefs& prefs)
    : m_origInstance(source)
    , m_keepPlaytime(prefs.isKeepPlaytimeEnabled())
    , m_useSymLinks(prefs.isUseSymLinksEnabled())
    , m_useHardLinks(prefs.isLinkRecursivelyEnabled() && prefs.isUseHardLinksEnabled())
    , m_copySavesSeparately(prefs.isLinkRecursivelyEnabled() && prefs.isDontLinkSavesEnabled() &&
                            prefs.isCopySavesEnabled())
    , m_linkRecursively(prefs.isLinkRecursivelyEnabled())
    , m_useClone(prefs.isUseCloneEnabled())
{
    // Worlds copied on their own stay out of the link tree.
    const QString filters =
        prefs.getSelectedFiltersAsRegex(m_copySavesSeparately ? QStringList{"saves"} : QStringList{});
    // The settings file is never linked: the copy gets a real one of its own.
    const bool skipSettingsFile = m_useSymLinks || m_useHardLinks;
    qDebug() << "CopyFilters:" << filters << (skipSettingsFile ? "and the settings file" : "");
    m_pathFilter = exclusionFilter(filters, skipSettingsFile);
}

void InstanceCopyTask::executeTask()
{
    if (!m_origInstance) {
        emitFailed(tr("The instance to copy was deleted before the copy started."));
        return;
    }
    setStatus(tr("Copying instance %1").arg(m_origInstance->name()));
    m_sourceId = m_origInstance->id();
    m_sourceRoot = m_origInstance->instanceRoot();
    m_sourceGameRoot = m_origInstance->gameRoot();

    const CopyPlan plan{m_sourceRoot,  m_sourceGameRoot, stagingPath(),         m_pathFilter,      m_useClone,
                        m_useSymLinks, m_useHardLinks,   m_copySavesSeparately, m_linkRecursively, m_copiedFilesSync};
    m_finishPrivilegedCopy = [plan](bool linked, const std::stop_token& stop, PoolReporter& report) {
        const bool finished = finishPrivilegedCopy(plan, linked, stop, report);
        if (finished && plan.useSymLinks)
            writeAllowedSymlinks(plan);
        return finished;
    };
    m_work.start(
        // The staging folder's removal waits for a copy whose task went meanwhile.
        [plan, held = SerialPoolQueue::ofFolder(plan.stagingPath).hold()](std::stop_token stop,
                                                                          PoolReporter& report) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            FolderCopyEnd end = copyInstanceFolder(plan, stop, report);
            if (end.ok && !end.privilegedLinks && plan.useSymLinks)
                writeAllowedSymlinks(plan);
            return end;
        },
        [this](const PoolOutcome<FolderCopyEnd>& outcome) {
            if (outcome.end == PoolEnd::Returned && outcome.value.privilegedLinks)
                runPrivilegedLinks(*outcome.value.privilegedLinks);
            else
                copyFinished(outcome.end, outcome.value.ok, outcome.error);
        });
}

void InstanceCopyTask::setLinkHelperRunner(FS::LinkHelperRunner runner)
{
    m_linkHelperRunner = std::move(runner);
}

bool InstanceCopyTask::abort()
{
    // The helper cannot be stopped halfway; its end finishes the copy as stopped.
    if (m_privilegedLink) {
        if (m_privilegedStopRequested)
            return false;
        m_privilegedStopRequested = true;
        return true;
    }
    return m_work.requestStop();
}

void InstanceCopyTask::runPrivilegedLinks(const QList<FS::LinkPair>& links)
{
    // The helper's socket is served by this thread's own loop; the list planned on the pool is handed over,
    // so no tree is walked here.
    m_privilegedLink = std::make_unique<FS::create_link>(QList<FS::LinkPair>{});
    if (m_linkHelperRunner)
        m_privilegedLink->setHelperRunner(m_linkHelperRunner);
    connect(m_privilegedLink.get(), &FS::create_link::fileLinked, this,
            [this] { setProgress(getProgressValue() + 1, getProgressTotal()); });
    connect(m_privilegedLink.get(), &FS::create_link::finishedPrivileged, this, &InstanceCopyTask::privilegedLinksEnded,
            Qt::QueuedConnection);
    m_privilegedLink->runPrivileged(links);
}

void InstanceCopyTask::privilegedLinksEnded(bool gotResults)
{
    if (!gotResults)
        qDebug() << "Privileged run exited without results!";
    bool linked = gotResults;
    for (const FS::LinkResult& result : m_privilegedLink->linkResults()) {
        if (result.err_value != 0)
            linked = false;
    }
    m_privilegedLink.reset();
    if (std::exchange(m_privilegedStopRequested, false)) {
        copyFinished(PoolEnd::Stopped, false, {});
        return;
    }
    m_work.start(
        [finish = m_finishPrivilegedCopy, linked, held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
            std::stop_token stop, PoolReporter& report) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            return finish(linked, stop, report);
        },
        [this](const PoolOutcome<bool>& outcome) { copyFinished(outcome.end, outcome.value, outcome.error); });
}

void InstanceCopyTask::copyFinished(PoolEnd end, bool copied, const QString& error)
{
    if (end == PoolEnd::Stopped) {
        emitFailed(tr("Instance folder copy has been aborted."));
        return;
    }
    if (end == PoolEnd::Threw)
        qCritical() << "Instance folder copy stopped by an error:" << error;
    if (end == PoolEnd::Threw || !copied) {
        emitFailed(tr("Instance folder copy failed."));
        return;
    }
    // The copied settings file is read on the pool; the copy's own values go on top of it here.
    m_work.start(
        [path = FS::PathCombine(stagingPath(), settingsFileName),
         held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token, PoolReporter&) mutable {
            const auto reading = qScopeGuard([&held] { held.letGo(); });
            return INISettingsObject::readFile(path);
        },
        [this](PoolOutcome<INISettingsObject::Read> outcome) {
            if (outcome.end == PoolEnd::Returned)
                settingsRead(std::move(outcome.value));
            else
                copyFinished(outcome.end, false, outcome.error);
        });
}

void InstanceCopyTask::settingsRead(INISettingsObject::Read read)
{
    {
        auto settings =
            std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath(), settingsFileName), std::move(read));
        NullInstance copied(globalSettings(), std::move(settings), stagingPath());
        copied.settings()->suspendSave();
        copied.setName(name());
        copied.setIconKey(iconKey());
        copied.regenerateUuid();
        // The shortcuts belong to the source: removing the copy must never remove them.
        copied.settings()->reset("shortcuts");
        if (!m_keepPlaytime)
            copied.resetTimePlayed();
        if (m_useSymLinks)
            copied.addLinkedInstanceId(m_sourceId);
        copied.settings()->resumeSave();
    }
    emitSucceeded();
}
