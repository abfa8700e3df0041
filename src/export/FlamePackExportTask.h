#pragma once

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>

#include "export/PackFileWalk.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"

class MinecraftInstance;
namespace Net {
class Context;
}  // namespace Net

// What one CurseForge pack export writes and of what.
struct FlamePackExportOptions
{
    QString name;
    QString version;
    QString author;
    // Disabled files are listed as not required.
    bool optionalFiles = true;
    // Not owned; when it goes while the task runs, the task ends failed with nothing written.
    QPointer<MinecraftInstance> instance;
    QString output;
    // True: leave the file out of the pack. Runs on a pool thread while the files are collected; what it
    // reads must stay as it is meanwhile.
    std::function<bool(const QFileInfo&)> filter;
    // MiB; 0: none.
    int recommendedRAM = 0;
    // Files hashed at once ("NumberOfConcurrentTasks").
    int concurrentTasks = 10;
};

// Writes one instance as a CurseForge pack: "manifest.json" lists the files CurseForge hosts (known from
// their metadata or by fingerprint), "modlist.html" links their projects, and every other file goes under
// "overrides/".
class FlamePackExportTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlamePackExportTask)
public:
    struct HashInfo
    {
        QString name;
        QString path;
        bool enabled = true;
        bool isMod = true;
    };
    struct ResolvedFile
    {
        int projectId = 0;
        int fileId = 0;
        bool enabled = true;
        bool isMod = true;
        QString name;
        QString slug;
        QString authors;
    };

    static const QStringList FILE_EXTENSIONS;
    static const QString TEMPLATE;

    // `net` (not owned) outlives the task.
    FlamePackExportTask(FlamePackExportOptions&& options, const Net::Context& net);
    ~FlamePackExportTask() override;

    // The files CurseForge's fingerprint reply names for the pending fingerprints, by path; what was read
    // before a malformed part stays.
    static QMap<QString, ResolvedFile> matchedFiles(const QJsonDocument& document,
                                                    const QMap<QString, HashInfo>& pending);

    QByteArray generateIndex() const;
    QByteArray generateHTML() const;

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    void collectFiles();
    void filesCollected(const PoolOutcome<PackFileWalk::Found>& outcome);
    void instanceGone();
    void collectHashes();
    void makeApiRequest();
    void readFingerprintMatches(const QByteArray& response);
    void getProjectsInfo();
    void readProjects(const QByteArray& response, bool single);
    void buildZip();
    // Runs a sub-task as the current one; its abort or failure ends the export.
    void runStep(const Task::Ptr& step, bool followProgress);

    FlamePackExportOptions m_options;
    QDir m_gameRoot;
    const Net::Context& m_net;
    QList<QFileInfo> m_collectedFiles;
    QMap<QString, HashInfo> m_pendingHashes;
    // Files whose platform record names their bytes, by path.
    QMap<QString, ResolvedFile> m_confirmedRecords;
    QMap<QString, ResolvedFile> m_resolvedFiles;
    Task::ChildSlot m_currentTask{this};
    // Last: it waits for the walk of the game folder before the rest goes.
    PoolWork m_collecting{this};
};
