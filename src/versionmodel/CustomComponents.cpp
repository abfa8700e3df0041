// PackProfile's installs of the player's own files (jar mods, agents, a jar, component files) as custom components.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <memory>

#include "base/LoggingCategories.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "tasks/GuardedPoolRun.h"
#include "versionfiles/OneSixVersionFormat.h"
#include "versionfiles/ProfileUtils.h"
#include "versionmodel/PackProfile.h"

namespace {
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Library::Ptr localLibrary(const QString& name, const QString& filename, const QString& displayName)
{
    auto library = std::make_shared<Library>(name);
    if (!filename.isEmpty())
        library->setFilename(filename);
    library->setDisplayName(displayName);
    library->setHint("local");
    return library;
}

VersionFile::Ptr customFile(const QString& uid, const QString& name)
{
    auto file = std::make_shared<VersionFile>();
    file->uid = uid;
    file->name = name;
    return file;
}
}  // namespace

bool PackProfile::addLocalComponent(const QString& uid, const VersionFile::Ptr& file)
{
    // Checked before anything is written, so a refused component leaves no stray patch file behind.
    const QString patch = patchFilePathForUid(uid);
    if (patch.isEmpty() || isListed(uid)) {
        qCWarning(instanceProfileC).noquote() << logPrefix() << "Component" << uid << "cannot be added to the list";
        return false;
    }
    // Written on the pool right before the pack file that lists it, which fails with it.
    DurableWrites::Step writePatch = [json = OneSixVersionFormat::versionFileToJson(file), patch,
                                      prefix = logPrefix()] {
        if (FS::ensureFilePathExists(patch) && ProfileUtils::saveJsonFile(json, patch))
            return true;
        qCCritical(instanceProfileC).noquote() << prefix << "Patch file" << patch << "could not be written";
        return false;
    };
    const auto component = makeShared<Component>(this, uid, file);
    m_stepsBeforeSave.append({std::move(writePatch), {component}, {}});
    appendComponent(component);
    return true;
}

void PackProfile::setCopiesSync(CopiesSync sync)
{
    m_copiesSync = sync ? std::move(sync) : [](const QStringList& folders, const QStringList& files) {
        return FS::syncFoldersAndFiles(folders, files);
    };
}

bool PackProfile::installJarMods_internal(const QStringList& filepaths, DurableWrites::Step afterCopies)
{
    const JarModPlan plan = planJarMods(filepaths);
    if (!plan.valid || !listJarMods(plan))
        return false;
    // The jars and their patch files.
    QStringList written;
    QList<shared_qobject_ptr<Component>> listed;
    for (const JarModPlan::Entry& entry : plan.entries) {
        written << entry.target << entry.patchPath;
        listed.append(m_componentsByUid.value(entry.file->uid));
    }
    // The copies go on the pool right before the pack file's next write, which fails with them: the file never
    // lists a jar mod that is not on disk, nor one whose name is not.
    DurableWrites::Step copy = [plan, written, sync = m_copiesSync, afterCopies = std::move(afterCopies)] {
        if (!writeJarMods(plan) || !sync(plan.folders, written))
            return false;
        return !afterCopies || afterCopies();
    };
    m_stepsBeforeSave.append({std::move(copy), listed, {}});
    saveNow();
    return true;
}

PackProfile::JarModPlan PackProfile::planJarMods(const QStringList& filepaths) const
{
    JarModPlan plan;
    plan.folders = {patchesFolder(), m_owner->jarModsDir()};
    for (const QString& filepath : filepaths) {
        const QFileInfo source(filepath);
        const QString id = newUuid();
        const QString base = source.completeBaseName();
        auto file = customFile("custom.jarmod." + id, base + " (jar mod)");
        file->jarMods.append(localLibrary("custom.jarmods:" + id + ":1", id + ".jar", base));
        // Checked before anything is written, so a refused component leaves no stray patch file behind.
        const QString patch = patchFilePathForUid(file->uid);
        if (patch.isEmpty() || isListed(file->uid)) {
            qCWarning(instanceProfileC).noquote()
                << logPrefix() << "Component" << file->uid << "cannot be added to the list";
            plan.valid = false;
            return plan;
        }
        plan.entries.append({source.absoluteFilePath(), FS::PathCombine(m_owner->jarModsDir(), id + ".jar"), patch,
                             OneSixVersionFormat::versionFileToJson(file), file});
    }
    return plan;
}

bool PackProfile::writeJarMods(const JarModPlan& plan)
{
    for (const QString& folder : plan.folders) {
        if (!FS::ensureFolderPathExists(folder))
            return false;
    }
    for (const JarModPlan::Entry& entry : plan.entries) {
        if (!QFile::copy(entry.source, entry.target))
            return false;
        if (!ProfileUtils::saveJsonFile(entry.patch, entry.patchPath)) {
            qCCritical(instanceProfileC).noquote() << "Patch file" << entry.patchPath << "could not be written";
            return false;
        }
    }
    return true;
}

bool PackProfile::listJarMods(const JarModPlan& plan)
{
    for (const JarModPlan::Entry& entry : plan.entries) {
        if (isListed(entry.file->uid))
            return false;
        appendComponent(makeShared<Component>(this, entry.file->uid, entry.file));
    }
    scheduleSave();
    invalidateLaunchProfile();
    return true;
}

bool PackProfile::installAgents_internal(const QStringList& filepaths)
{
    QList<LocalFileCopy> copies;
    for (const QString& filepath : filepaths) {
        const QString id = newUuid();
        const QString base = QFileInfo(filepath).completeBaseName();
        auto file = customFile("custom.agent." + id, base + " (agent)");
        file->agents.append({localLibrary("custom.agents:" + id + ":1", id + ".jar", base), QString()});
        copies.append({filepath, FS::PathCombine(m_owner->getLocalLibraryPath(), id + ".jar"), file});
    }
    return copyThenList(copies);
}

bool PackProfile::installCustomJar_internal(const QString& filepath)
{
    const GradleSpecifier name("custom:customjar:1");
    const QString base = QFileInfo(filepath).completeBaseName();
    auto file = customFile(name.artifactId(), base + " (custom jar)");
    file->mainJar = localLibrary(name.serialize(), {}, base);
    return copyThenList({{filepath, FS::PathCombine(m_owner->getLocalLibraryPath(), name.getFileName()), file}});
}

bool PackProfile::copyThenList(const QList<LocalFileCopy>& copies)
{
    QStringList patches;
    for (const LocalFileCopy& copy : copies) {
        patches.append(patchFilePathForUid(copy.file->uid));
        if (patches.last().isEmpty()) {
            qCWarning(instanceProfileC).noquote()
                << logPrefix() << "Component" << copy.file->uid << "cannot be added to the list";
            return false;
        }
    }
    // Listed in the order given once every copy has ended.
    struct Landing
    {
        QList<LocalFileCopy> copies;
        QList<bool> landed;
        qsizetype pending = 0;
    };
    const auto landing = std::make_shared<Landing>(Landing{copies, QList<bool>(copies.size(), false), copies.size()});
    const QStringList folders{patchesFolder(), m_owner->getLocalLibraryPath()};
    for (qsizetype i = 0; i < copies.size(); ++i) {
        // The copy runs on the pool right before the patch file that names it, which fails with it; writes of
        // one patch file land in order, so a jar replaced twice ends as the second.
        DurableWrites::Step copy = [folders, source = copies[i].source, target = copies[i].target, sync = m_copiesSync,
                                    prefix = logPrefix()] {
            // Only the folders themselves: an instance removed meanwhile does not come back. Another copy may
            // make the same folder meanwhile.
            QString error;
            const bool copied =
                std::all_of(folders.cbegin(), folders.cend(),
                            [](const QString& folder) { return QDir().mkdir(folder) || QFileInfo(folder).isDir(); }) &&
                FS::copyFileOver(source, target, &error) && sync({QFileInfo(target).path()}, {});
            if (!copied)
                qCCritical(instanceProfileC).noquote()
                    << prefix << "File" << source << "could not be copied to" << target << error;
            return copied;
        };
        DurableWrites::write(
            patches[i], OneSixVersionFormat::versionFileToJson(copies[i].file).toJson(QJsonDocument::Indented), this,
            [this, landing, i](bool landed) {
                landing->landed[i] = landed;
                if (--landing->pending == 0)
                    listCopied(landing->copies, landing->landed);
            },
            std::move(copy));
    }
    return true;
}

void PackProfile::listCopied(const QList<LocalFileCopy>& copies, const QList<bool>& landed)
{
    for (qsizetype i = 0; i < copies.size(); ++i) {
        if (!landed[i])
            continue;
        const VersionFile::Ptr& file = copies[i].file;
        if (const auto listed = getComponent(file->uid)) {
            // The jar of the listed component was replaced: it shows the new file at once.
            listed->m_file = file;
            listed->m_metaVersion.reset();
            listed->m_loaded = true;
            listed->updateCachedData();
            scheduleSave();
        } else {
            appendComponent(makeShared<Component>(this, file->uid, file));
        }
    }
    invalidateLaunchProfile();
}

void PackProfile::installComponents(const QStringList& selectedFiles, std::function<void(bool allTaken)> done)
{
    struct Chosen
    {
        QString source;
        VersionFile::Ptr file;
        QString target;
        bool targetTaken = false;
    };
    const QString patches = patchesFolder();
    runOnPoolFor(
        this,
        [selectedFiles, patches] {
            QList<Chosen> chosen;
            for (const QString& source : selectedFiles) {
                const VersionFile::Ptr file = ProfileUtils::parseJsonFile(QFileInfo(source), false);
                const QString target = patchFilePathIn(patches, file->uid);
                chosen.append({source, file, target, !target.isEmpty() && QFileInfo::exists(target)});
            }
            return chosen;
        },
        [this, done = std::move(done)](const QList<Chosen>& chosen) {
            bool allTaken = true;
            for (const Chosen& entry : chosen) {
                const QString uid = entry.file->uid;
                // The instance's folder may have moved while the files were read.
                if (entry.target.isEmpty() || entry.target != patchFilePathIn(patchesFolder(), uid) ||
                    entry.targetTaken || isListed(uid)) {
                    qCWarning(instanceProfileC).noquote() << logPrefix() << "Component" << entry.source
                                                          << "could not be copied to target" << entry.target;
                    allTaken = false;
                    continue;
                }
                // Copied and synced on the pool right before the pack file that lists it, which fails with it.
                DurableWrites::Step copy = [source = entry.source, target = entry.target, folder = patchesFolder(),
                                            sync = m_copiesSync, prefix = logPrefix()] {
                    // Only the folder itself: an instance removed meanwhile does not come back.
                    if ((QDir().mkdir(folder) || QFileInfo(folder).isDir()) && QFile::copy(source, target) &&
                        sync({folder}, {target}))
                        return true;
                    qCCritical(instanceProfileC).noquote()
                        << prefix << "Component" << source << "could not be copied to target" << target;
                    return false;
                };
                const auto component = makeShared<Component>(this, uid, entry.file);
                m_stepsBeforeSave.append({std::move(copy), {component}, {}});
                appendComponent(component);
            }
            scheduleSave();
            invalidateLaunchProfile();
            if (done)
                done(allTaken);
        });
}

bool PackProfile::installEmpty(const QString& uid, const QString& name)
{
    // The patch's folder is made on the pool with the patch itself.
    auto file = customFile(uid, name);
    file->version = "1";
    if (!addLocalComponent(uid, file))
        return false;
    scheduleSave();
    invalidateLaunchProfile();
    return true;
}
