/*
 * Looks up the configured Java on the pool, then decides on the step's own thread whether a probe
 * is needed. executeTask() hands the path from the settings to findJava(), whose result check()
 * takes up. When the signature of the path and the binary's time matches the stored one and the
 * stored values are complete, the step succeeds without starting Java. Otherwise a JavaChecker
 * runs and checkJavaFinished() ends the step, storing the results of a valid probe together with
 * m_javaSignature, which check() has to set first.
 */
#include "CheckJava.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

#include "filesystem/PathUtils.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

CheckJava::CheckJava(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance) {}

// Hashes the time's decimal digits followed by the path in UTF-8. Changing the order or the
// encoding makes the signatures already stored in settings stop matching, so those instances are
// probed again.
QString CheckJava::javaSignature(const QString& javaPath, qint64 modifiedMsecs)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(modifiedMsecs));
    hash.addData(javaPath.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

namespace {
// On the pool: a bare name is looked for along PATH, and the binary's time names the stored probe's.
CheckJava::FoundJava findJava(const QString& configured, const LaunchHost& host)
{
    MainThreadCheck::warnIfMain("looking for the Java binary");
    CheckJava::FoundJava java;
    java.checkJar = host.jarPath("JavaCheck.jar");
    java.javaPath = FS::ResolveExecutable(configured);
    java.found = java.javaPath.isEmpty() ? QString() : QStandardPaths::findExecutable(java.javaPath);
    // Without a binary the time stays 0; check() fails the step on an empty `found` before it
    // computes a signature.
    if (!java.found.isEmpty())
        java.modifiedMsecs = QFileInfo(java.found).lastModified().toMSecsSinceEpoch();
    return java;
}
}  // namespace

void CheckJava::executeTask()
{
    // The setting is read here and copied into both lambdas, so the pool never touches the
    // instance. The host goes in by reference and has to outlive the lookup.
    const QString configured = m_instance->settings()->get("JavaPath").toString();
    const LaunchHost& host = m_parent->host();
    runOnPoolFor(
        this, [configured, &host] { return findJava(configured, host); },
        [this, configured](const FoundJava& java) { check(configured, java); });
}

void CheckJava::check(const QString& configured, const FoundJava& java)
{
    const QString& found = java.found;
    MinecraftInstance* instance = m_instance;
    // An aborted launch has moved on.
    if (!isRunning() || !instance)
        return;
    SettingsObject* settings = instance->settings();
    m_javaPath = java.javaPath;
    // Only chooses the wording below: the player is sent either to the instance's override or to
    // the general settings.
    const bool perInstance = settings->get("OverrideJavaLocation").toBool();
    if (found.isEmpty()) {
        const QString warning =
            perInstance ? QString(
                              "The Java binary \"%1\" couldn't be found. Please fix the Java path override in "
                              "the instance's settings or disable it.")
                        : QString("The Java binary \"%1\" couldn't be found. Please set up Java in the settings.");
        // Names the path as configured, since the resolved one can be empty here.
        emit logLine(warning.arg(configured), MessageLevel::Warning);
        emitFailed(tr("Java path is not valid."));
        return;
    }
    emit logLine("Java path is:\n  " + m_javaPath, MessageLevel::Launcher);

    // Asked for before the stored results are tried, so a missing jar fails the step even when no
    // probe would be needed.
    const QString checkJar = java.checkJar;
    if (checkJar.isEmpty()) {
        const QString reason = tr("Java checker library could not be found. Please check your installation.");
        emit logLine(reason, MessageLevel::Fatal);
        emitFailed(reason);
        return;
    }

    const QString storedSignature = settings->get("JavaSignature").toString();
    const QString storedArchitecture = settings->get("JavaArchitecture").toString();
    const QString storedRealArchitecture = settings->get("JavaRealArchitecture").toString();
    const QString storedVersion = settings->get("JavaVersion").toString();
    const QString storedVendor = settings->get("JavaVendor").toString();
    // Made from the resolved path and the time of the binary found for it. It stays in a member
    // until checkJavaFinished() stores it beside the probe's values.
    m_javaSignature = javaSignature(m_javaPath, java.modifiedMsecs);

    // A matching signature alone is not enough: with an empty stored vendor, for example, the
    // binary is probed again, which fills in all four values.
    if (m_javaSignature == storedSignature && !storedVersion.isEmpty() && !storedArchitecture.isEmpty() &&
        !storedRealArchitecture.isEmpty() && !storedVendor.isEmpty()) {
        printJavaInfo(storedVersion, storedArchitecture, storedRealArchitecture, storedVendor);
        instance->updateRuntimeContext();
        emitSucceeded();
        return;
    }

    // Held in a member because the probe outlasts this method and reports through the signal
    // connected below.
    m_checker = makeShared<JavaChecker>(found, QString(), 0, 0, 0, 0);
    m_checker->setCheckJarPath(checkJar);
    emit logLine("Checking Java version...", MessageLevel::Launcher);
    connect(m_checker.get(), &JavaChecker::checkFinished, this, &CheckJava::checkJavaFinished);
    m_checker->start();
}

void CheckJava::checkJavaFinished(const JavaChecker::Result& result)
{
    MinecraftInstance* instance = m_instance;
    SettingsObject* settings = instance->settings();
    switch (result.validity) {
        case JavaChecker::Result::Validity::Valid: {
            const QString version = result.javaVersion.toString();
            printJavaInfo(version, result.architecture, result.realArchitecture, result.javaVendor);
            // The four values and the signature are written together, as the next launch trusts
            // the values only under this signature. The runtime context is updated after them,
            // before the step succeeds.
            settings->set("JavaVersion", version);
            settings->set("JavaArchitecture", result.architecture);
            settings->set("JavaRealArchitecture", result.realArchitecture);
            settings->set("JavaVendor", result.javaVendor);
            settings->set("JavaSignature", m_javaSignature);
            instance->updateRuntimeContext();
            emitSucceeded();
            return;
        }
        // Unreadable output does not stop the launch. Nothing is stored, so the condition that led
        // to this probe still holds and the next launch probes the same binary again.
        case JavaChecker::Result::Validity::InvalidOutput:
            emit logLine("Java checker returned some invalid data we don't understand:", MessageLevel::Error);
            emit logLines(result.standardOutput.split('\n'), MessageLevel::Warning);
            emit logLine("\nMinecraft might not start properly.", MessageLevel::Launcher);
            instance->updateRuntimeContext();
            emitSucceeded();
            return;
        case JavaChecker::Result::Validity::ProbeFailed:
            emit logLine("Could not start java:", MessageLevel::Error);
            emit logLines(result.standardError.split('\n'), MessageLevel::Error);
            emit logLine("\nCheck your Java settings.", MessageLevel::Launcher);
            emitFailed(tr("Could not start java!"));
            return;
    }
}

void CheckJava::printJavaInfo(const QString& version,
                              const QString& architecture,
                              const QString& realArchitecture,
                              const QString& vendor)
{
    // One arg() call with all four strings replaces the markers in a single pass, so a "%1" inside
    // a vendor name stays as it is.
    emit logLine(QString("Java is version %1, using %2 (%3) architecture, from %4")
                     .arg(version, architecture, realArchitecture, vendor),
                 MessageLevel::Launcher);
}
