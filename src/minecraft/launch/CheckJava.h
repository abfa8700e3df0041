#pragma once

#include <QPointer>
#include <QString>

#include "java/JavaChecker.h"
#include "launch/LaunchStep.h"

class MinecraftInstance;

// Finds the Java binary the instance settings name and learns its version, architecture and vendor, by
// probing it or, while the binary is unchanged since the last probe, from what that probe stored.
class CheckJava final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckJava)
public:
    CheckJava(LaunchTask* parent, MinecraftInstance* instance);
    ~CheckJava() override = default;

    bool canAbort() const override { return false; }

    // 40 hex digits naming one binary at one modification time: the stored probe results count only for it.
    static QString javaSignature(const QString& javaPath, qint64 modifiedMsecs);

    // What the pool found of the binary and the probe's jar.
    struct FoundJava
    {
        QString javaPath;
        QString found;
        qint64 modifiedMsecs = 0;
        // Empty when the jar is missing.
        QString checkJar;
    };

protected:
    void executeTask() override;

private Q_SLOTS:
    void checkJavaFinished(const JavaChecker::Result& result);

private:
    // Goes on once the binary and the jar were looked for on the pool.
    void check(const QString& configured, const FoundJava& java);
    void printJavaInfo(const QString& version,
                       const QString& architecture,
                       const QString& realArchitecture,
                       const QString& vendor);

    QString m_javaPath;
    QString m_javaSignature;
    JavaChecker::Ptr m_checker;
    QPointer<MinecraftInstance> m_instance;
};
