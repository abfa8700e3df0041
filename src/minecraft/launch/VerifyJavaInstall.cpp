/*
 * Compares the Java version and architecture stored in the instance's settings with what the
 * profile accepts; no Java is started here. The memory check only logs, while the version check
 * decides whether the step succeeds or fails.
 */
#include "VerifyJavaInstall.h"

#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "versionfiles/JavaVersion.h"
#include "versionmodel/LaunchProfile.h"

void VerifyJavaInstall::executeTask()
{
    MinecraftInstance* instance = m_instance;
    SettingsObject* settings = instance->settings();
    const JavaVersion javaVersion(settings->get("JavaVersion").toString());
    const bool ignoreCompatibility = settings->get("IgnoreJavaCompatibility").toBool();
    const QString architecture = settings->get("JavaArchitecture").toString();
    const int maxMemory = settings->get("MaxMemAlloc").toInt();

    // Exactly 2048 passes and 2049 is reported. Despite the error level the launch goes on to the
    // version check.
    if (maxMemory > 2048 && architecture == "32")
        emit logLine(tr("Max memory allocation exceeds the supported value.\nThe selected installation of Java is "
                        "32-bit and doesn't support more than 2048MiB of RAM.\nThe instance may not start due to "
                        "this."),
                     MessageLevel::Error);

    const auto profile = instance->getPackProfile()->getProfile();
    const QList<int> majors = profile ? profile->getCompatibleJavaMajors() : QList<int>();
    const int major = javaVersion.major();
    // An empty list, also the result of having no profile, accepts any version. With 17 and 21
    // listed, 17 succeeds here and 8 goes on below.
    if (majors.isEmpty() || majors.contains(major)) {
        emitSucceeded();
        return;
    }
    // Reached only on a mismatch, so a compatible Java brings no warning.
    if (ignoreCompatibility) {
        emit logLine(tr("Java major version is incompatible. Things might break.\n"), MessageLevel::Warning);
        emitSucceeded();
        return;
    }
    emit logLine(tr("This instance is not compatible with Java version %1.\nPlease switch to one of the following "
                    "Java versions for this instance:")
                     .arg(major),
                 MessageLevel::Error);
    for (const int compatible : majors)
        emit logLine(tr("Java version %1").arg(compatible), MessageLevel::Error);
    emit logLine(tr("Go to instance Java settings to change your Java version or disable the Java compatibility "
                    "check if you know what you're doing."),
                 MessageLevel::Error);
    emitFailed(tr("Incompatible Java major version"));
}
