#pragma once

#include <QList>
#include <QPointer>

#include "java/JavaChecker.h"
#include "java/JavaUtils.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

class JavaInstallList;

// What one scan reads, taken when the scan starts.
struct JavaScanSettings
{
    JavaSearchPlaces places;
    // Probes running at once.
    int probeLimit = 10;
};

// Probes every candidate that discovery finds, a few at a time, and hands the working runtimes to the list
// in the order they were found. Candidates that are no working Java simply do not appear.
class JavaListLoadTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JavaListLoadTask)
public:
    JavaListLoadTask(JavaInstallList* list, bool onlyManagedVersions, JavaScanSettings settings);

protected:
    void executeTask() override;

private Q_SLOTS:
    void javaCheckerFinished();

private:
    struct Discovery
    {
        QStringList candidates;
        QString checkJarPath;
    };
    void probe(const Discovery& discovery);

    ConcurrentTask::Ptr m_probeJob;
    QPointer<JavaInstallList> m_list;
    QList<JavaChecker::Result> m_results;
    bool m_managedOnly;
    JavaScanSettings m_settings;
    // The folder scan takes copies of the places it looks in; a task that goes leaves it to end alone.
    PoolWork m_discovery{this};
};
