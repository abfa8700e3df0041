/*
 * Runs extract() on the launch file queue and turns its Extraction into the step's success,
 * failure or abort. The worker and the completion share that result and the stop flag through
 * shared pointers, so neither depends on the step staying alive. abort() only raises the flag;
 * finalize() queues the folder's removal behind the work already there.
 */
#include "ExtractNatives.h"

#include <QDebug>

#include "archive/OvxZip.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "minecraft/launch/LaunchFileChanges.h"
#include "util/MainThreadCheck.h"

namespace {
// Java 8 and later load macOS libraries only under their newer suffix.
QString newerLibrarySuffix(const QString& name)
{
    // For example, "libfoo.jnilib" becomes "libfoo.dylib"; other names pass unchanged.
    static const QString oldSuffix = ".jnilib";
    return name.endsWith(oldSuffix) ? name.left(name.size() - oldSuffix.size()) + ".dylib" : name;
}

struct Extraction
{
    bool stopped = false;
    // The jar that could not be unpacked; empty when all were.
    QString failedJar;
};

// On the pool.
Extraction extract(const QStringList& jars,
                   const QString& outputPath,
                   bool renameOldSuffix,
                   const std::shared_ptr<std::atomic<bool>>& stop)
{
    MainThreadCheck::warnIfMain("extracting natives");
    Extraction result;
    // A sibling of the final folder, so the closing move stays within one parent folder. Both are
    // cleared first, as an earlier launch may have left files in them.
    const QString staging = outputPath + ".unpacking";
    FS::deletePath(staging);
    FS::deletePath(outputPath);
    OvxZip::ExtractionHooks hooks;
    hooks.cancelled = [stop] { return stop->load(); };
    if (renameOldSuffix)
        hooks.renameEntry = newerLibrarySuffix;
    if (!FS::ensureFolderPathExists(staging)) {
        // No single jar is to blame here, so the first one stands in: an empty failedJar would
        // read as success.
        result.failedJar = jars.value(0);
        return result;
    }
    for (const QString& jar : jars) {
        OvxZip::ArchiveReader reader(jar);
        const OvxZip::ExtractionOutcome outcome = OvxZip::extractEntries(reader, QString(), staging, hooks);
        // Looked at before the error, so that an extraction cut short by an abort counts as
        // stopped and not as a broken jar.
        if (stop->load()) {
            result.stopped = true;
            break;
        }
        if (!outcome.error.isEmpty()) {
            qWarning().noquote() << outcome.error;
            result.failedJar = jar;
            break;
        }
    }
    // The move is tried only when no jar failed and nothing was stopped, because || ends at the
    // first true operand. If the move itself fails, the first jar is named and the staging folder
    // removed.
    if (result.stopped || !result.failedJar.isEmpty() || !FS::move(staging, outputPath)) {
        if (!result.stopped && result.failedJar.isEmpty())
            result.failedJar = jars.value(0);
        FS::deletePath(staging);
    }
    return result;
}
}  // namespace

void ExtractNatives::executeTask()
{
    MinecraftInstance* instance = m_instance;
    const QStringList nativeJars = instance->getNativeJars();
    if (nativeJars.isEmpty()) {
        emitSucceeded();
        return;
    }
    m_outputPath = instance->getNativePath();
    auto result = std::make_shared<Extraction>();
    LaunchFileChanges::queue().run(
        this,
        [nativeJars, outputPath = m_outputPath, renameOldSuffix = instance->getJavaVersion().major() >= 8,
         stop = m_stop, result] {
            *result = extract(nativeJars, outputPath, renameOldSuffix, stop);
            return !result->stopped && result->failedJar.isEmpty();
        },
        [this, result](bool) {
            if (!isRunning())
                return;
            if (result->stopped) {
                emitAborted();
                return;
            }
            if (!result->failedJar.isEmpty()) {
                const QString reason = QString("Couldn't extract native jar '%1' to destination '%2'");
                emit logLine(reason.arg(result->failedJar, m_outputPath), MessageLevel::Fatal);
                emitFailed(
                    tr("Couldn't extract native jar '%1' to destination '%2'").arg(result->failedJar, m_outputPath));
                return;
            }
            emitSucceeded();
        });
}

bool ExtractNatives::abort()
{
    // The step does not end here: the worker notices the flag and the completion above emits the
    // abort.
    m_stop->store(true);
    return true;
}

void ExtractNatives::finalize()
{
    // The member is empty when executeTask() found no native jars or never ran; the instance, if
    // still there, then names the folder.
    const QString outputPath = m_outputPath.isEmpty() && m_instance ? m_instance->getNativePath() : m_outputPath;
    if (outputPath.isEmpty())
        return;
    // Runs without an owner and with its own copy of the path, so the removal does not need the
    // step any more.
    LaunchFileChanges::queue().run(nullptr, [outputPath] { return FS::deletePath(outputPath); });
}
