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

QString CheckJava::javaSignature(const QString& javaPath, qint64 modifiedMsecs)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(modifiedMsecs));
    hash.addData(javaPath.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

void CheckJava::executeTask()
{
    SettingsObject* settings = m_instance->settings();
    const QString configured = settings->get("JavaPath").toString();
    // The binary is looked for along the search path, a look at each of its folders.
    runOnPoolFor(
        this,
        [configured] {
            MainThreadCheck::warnIfMain("looking for the Java binary");
            FoundJava java;
            java.path = FS::ResolveExecutable(configured);
            java.found = java.path.isEmpty() ? QString() : QStandardPaths::findExecutable(java.path);
            if (!java.found.isEmpty())
                java.modified = QFileInfo(java.found).lastModified().toMSecsSinceEpoch();
            return java;
        },
        [this, configured](const FoundJava& java) {
            if (isRunning())
                checkFoundJava(configured, java);
        });
}

void CheckJava::checkFoundJava(const QString& configured, const FoundJava& java)
{
    MinecraftInstance* instance = m_instance;
    SettingsObject* settings = instance->settings();
    m_javaPath = java.path;
    const bool perInstance = settings->get("OverrideJavaLocation").toBool();
    if (java.found.isEmpty()) {
        const QString warning =
            perInstance ? QString(
                              "The Java binary \"%1\" couldn't be found. Please fix the Java path override in "
                              "the instance's settings or disable it.")
                        : QString("The Java binary \"%1\" couldn't be found. Please set up Java in the settings.");
        emit logLine(warning.arg(configured), MessageLevel::Warning);
        emitFailed(tr("Java path is not valid."));
        return;
    }
    emit logLine("Java path is:\n  " + m_javaPath, MessageLevel::Launcher);

    const QString checkJar = m_parent->host().jarPath("JavaCheck.jar");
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
    m_javaSignature = javaSignature(m_javaPath, java.modified);

    if (m_javaSignature == storedSignature && !storedVersion.isEmpty() && !storedArchitecture.isEmpty() &&
        !storedRealArchitecture.isEmpty() && !storedVendor.isEmpty()) {
        printJavaInfo(storedVersion, storedArchitecture, storedRealArchitecture, storedVendor);
        instance->updateRuntimeContext();
        emitSucceeded();
        return;
    }

    m_checker = makeShared<JavaChecker>(java.found, QString(), 0, 0, 0, 0);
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
            settings->set("JavaVersion", version);
            settings->set("JavaArchitecture", result.architecture);
            settings->set("JavaRealArchitecture", result.realArchitecture);
            settings->set("JavaVendor", result.javaVendor);
            settings->set("JavaSignature", m_javaSignature);
            instance->updateRuntimeContext();
            emitSucceeded();
            return;
        }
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
    emit logLine(QString("Java is version %1, using %2 (%3) architecture, from %4")
                     .arg(version, architecture, realArchitecture, vendor),
                 MessageLevel::Launcher);
}
