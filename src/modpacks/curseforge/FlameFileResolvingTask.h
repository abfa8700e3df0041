#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "modpacks/curseforge/FlameManifest.h"
#include "tasks/FunctionStep.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"
#include "tasks/Task.h"

namespace Net {
class Context;
}  // namespace Net

namespace Flame {

// Turns the id pairs of a manifest's files into download records: one bulk request for the file records, one
// look-up on Modrinth (by SHA-1) for the files CurseForge will not serve, and, beside them, one bulk request
// for the projects. A file that stays without an address is handed back blocked, with an empty download address.
class FileResolvingTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileResolvingTask)
public:
    using Ptr = shared_qobject_ptr<FileResolvingTask>;

    // Works on its own copy of `manifest`. With `modrinthFallback` (the "FallbackMRBlockedMods" setting) a
    // blocked file takes the address of the Modrinth file of the same SHA-1; the look-up is made either way.
    // The context (not owned) must outlive the task.
    FileResolvingTask(const Net::Context& net, const Manifest& manifest, bool modrinthFallback = true);
    ~FileResolvingTask() override;

    // After success, the files hold their records; the caller's manifest is never changed.
    Manifest resolvedManifest() const { return m_manifest; }

    // The names, as CurseForge sent them, of files whose names would lead out of their folder, by file id. The
    // records themselves carry the cleaned name; an installer refuses such a pack rather than renaming.
    QMap<qint32, QString> unsafeFileNames() const { return m_unsafeFileNames; }

    bool canAbort() const override { return true; }

    // Whether CurseForge withholds the file: no usable address, but a SHA-1 to find it by.
    static bool isBlocked(const File& file);

    // The readers of the three replies, each filling the entries of `manifest` it names. The file records
    // fail (logged) on a reply that is not the expected JSON, keeping the entries read before; the other two
    // log what they cannot use and go on.
    static bool readFileRecords(Manifest& manifest, const QByteArray& response, QMap<qint32, QString>& unsafeFileNames);
    // With `modrinthFallback`, each blocked file takes the address of the Modrinth file of its SHA-1.
    static void readModrinthVersions(Manifest& manifest, const QByteArray& response, bool modrinthFallback);
    // Every file of a project takes its record and kind; world saves go to "saves".
    static void readProjects(Manifest& manifest,
                             const QByteArray& response,
                             const std::function<void(const QString&)>& status = {});
    // What a project gives each of its files.
    struct ProjectRecord
    {
        ModPlatform::IndexedPack pack;
        ModPlatform::ResourceType type = ModPlatform::ResourceType::Unknown;
    };
    using ProjectRecords = QHash<int, ProjectRecord>;
    // The records of the projects in `wanted` that the reply holds, by project id.
    static ProjectRecords readProjectRecords(const QByteArray& response,
                                             const QSet<int>& wanted,
                                             const std::function<void(const QString&)>& status = {});
    static void applyProjects(Manifest& manifest, const ProjectRecords& projects);

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // What the pool read of the file records, on a copy of the manifest.
    struct FileRecordsRead
    {
        bool readable = false;
        Manifest manifest;
        QMap<qint32, QString> unsafeFileNames;
    };
    // The file records and the projects are read on the pool: a pack's replies run to megabytes.
    void readFiles(FunctionStep& step, QByteArray response);
    // Starts once the projects request succeeded, beside the file records' reading.
    void readProjectsOnPool();
    // Gives each file what its project's read gave it, and ends `step` so.
    void takeProjects(FunctionStep& step);
    // Null when no blocked file can be asked about.
    Task::Ptr makeModrinthLookup();
    // Modrinth's answer for the blocked files, read on the pool into the file records.
    void readModrinthOnPool(FunctionStep& step);
    void startProjectsRequest();
    void stopProjectsRequest();
    // Ends once the projects are read, or as the projects request ended when it did not succeed.
    void awaitProjects(FunctionStep& step);
    // Feeds one step record from `job`'s progress and ending.
    Task::Ptr asStage(const Task::Ptr& job);

    const Net::Context& m_net;
    Manifest m_manifest;
    const bool m_modrinthFallback;
    Recipe::Ptr m_recipe;
    // The look-up of the blocked files and where its reply lands, once made.
    Task::Ptr m_modrinthLookup;
    QByteArray* m_modrinthReply = nullptr;
    Task::Ptr m_projectsJob;
    QByteArray* m_projectsReply = nullptr;
    QMap<qint32, QString> m_unsafeFileNames;
    // The projects' records, once read; the step that waits for them meanwhile.
    std::optional<PoolOutcome<ProjectRecords>> m_projectsRead;
    QPointer<FunctionStep> m_projectsWaiter;
    // Last: a task that goes leaves a reading to end alone; it works on copies.
    PoolWork m_reading{this};
    PoolWork m_projectsReading{this};
};

}  // namespace Flame
