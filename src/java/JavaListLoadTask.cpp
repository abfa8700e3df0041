#include "JavaListLoadTask.h"

#include <QFileInfo>
#include <algorithm>

#include "java/JavaInstall.h"
#include "java/JavaInstallList.h"

JavaListLoadTask::JavaListLoadTask(JavaInstallList* list, bool onlyManagedVersions, JavaScanSettings settings)
    : m_list(list), m_managedOnly(onlyManagedVersions), m_settings(std::move(settings))
{}

void JavaListLoadTask::executeTask()
{
    setStatus(tr("Detecting Java installations..."));
    // Scanning folders and finding the probe jar is disk work: it runs on the pool, the probes then start
    // from this thread.
    m_discovery.start(
        [places = m_settings.places, managedOnly = m_managedOnly](std::stop_token, PoolReporter&) {
            Discovery discovery;
            QStringList found =
                managedOnly ? getTavroJavaBundle(places.managedFolder) : JavaUtils(places).FindJavaPaths();
            // Most places are guesses; a probe of a file that is no program can only fail, and fills the log.
            found.removeIf([](const QString& path) {
                const QFileInfo file(path);
                return !file.isFile() || !file.isExecutable();
            });
            // A runtime reached through several links is probed, and listed, once.
            discovery.candidates = withoutDuplicateFiles(found);
            discovery.checkJarPath = JavaUtils::getJavaCheckPath();
            return discovery;
        },
        [this](const PoolOutcome<Discovery>& outcome) {
            if (outcome.end == PoolEnd::Threw)
                qCWarning(javaLogC) << "Looking for Java installations failed:" << outcome.error;
            probe(outcome.value);
        });
}

void JavaListLoadTask::probe(const Discovery& discovery)
{
    const QStringList& candidates = discovery.candidates;
    m_probeJob = makeShared<ConcurrentTask>("Java detection", m_settings.probeLimit);
    // finished() follows success, failure and abort alike, so the list is always delivered.
    connect(m_probeJob.get(), &Task::finished, this, &JavaListLoadTask::javaCheckerFinished);
    connect(m_probeJob.get(), &Task::progress, this, &Task::setProgress);

    qCDebug(javaLogC) << "Probing the following Java paths: ";
    for (int id = 0; id < candidates.size(); ++id) {
        qCDebug(javaLogC) << " " << candidates[id];
        auto checker = makeShared<JavaChecker>(candidates[id], "", 0, 0, 0, id);
        checker->setCheckJarPath(discovery.checkJarPath);
        connect(
            checker.get(), &JavaChecker::checkFinished, this,
            [this](const JavaChecker::Result& result) { m_results.append(result); }, Qt::DirectConnection);
        m_probeJob->addTask(checker);
    }
    m_probeJob->start();
}

void JavaListLoadTask::javaCheckerFinished()
{
    // Probes finish in any order; the ids put the results back into the order they were found in.
    std::stable_sort(m_results.begin(), m_results.end(),
                     [](const JavaChecker::Result& a, const JavaChecker::Result& b) { return a.id < b.id; });

    qCDebug(javaLogC) << "Found the following valid Java installations:";
    QList<BaseVersion::Ptr> installs;
    for (const JavaChecker::Result& result : std::as_const(m_results)) {
        if (result.validity != JavaChecker::Result::Validity::Valid)
            continue;
        auto install =
            std::make_shared<JavaInstall>(result.javaVersion, result.realArchitecture, result.path, result.is64Bit);
        qCDebug(javaLogC) << " " << install->javaVersion.toString() << install->architecture << install->path;
        installs.append(install);
    }
    if (m_list)
        m_list->updateListData(installs);
    emitSucceeded();
}
