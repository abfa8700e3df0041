#include "ExtractNatives.h"

#include "archive/OvxZip.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"

namespace {
// Java 8 and later load macOS libraries only under their newer suffix.
QString newerLibrarySuffix(const QString& name)
{
    static const QString oldSuffix = ".jnilib";
    return name.endsWith(oldSuffix) ? name.left(name.size() - oldSuffix.size()) + ".dylib" : name;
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
    const QString outputPath = instance->getNativePath();
    FS::ensureFolderPathExists(outputPath);

    OvxZip::ExtractionHooks hooks;
    if (instance->getJavaVersion().major() >= 8)
        hooks.renameEntry = newerLibrarySuffix;
    for (const QString& jar : nativeJars) {
        OvxZip::ArchiveReader reader(jar);
        const OvxZip::ExtractionOutcome outcome = OvxZip::extractEntries(reader, QString(), outputPath, hooks);
        if (!outcome.error.isEmpty()) {
            qWarning().noquote() << outcome.error;
            emit logLine(QString("Couldn't extract native jar '%1' to destination '%2'").arg(jar, outputPath),
                         MessageLevel::Fatal);
            emitFailed(tr("Couldn't extract native jar '%1' to destination '%2'").arg(jar, outputPath));
            return;
        }
    }
    emitSucceeded();
}

void ExtractNatives::finalize()
{
    FS::deletePath(m_instance->getNativePath());
}
