#pragma once

#include <QPointer>
#include <QString>

#include "launch/LaunchStep.h"
#include "meta/Version.h"
#include "tasks/ChildSlot.h"

class JavaInstallList;
class MinecraftInstance;

// Gives the instance a Java that suits its game version before the game starts: keeps a Java path the
// instance already has, else picks a compatible installed runtime or uses (and if needed downloads) a
// managed one, and writes the choice into the instance's settings. Lacking a compatible Java never fails
// the launch; only a failed metadata load or download does.
class AutoInstallJava final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoInstallJava)
public:
    // `javaList` is the launcher's list of installed runtimes, asked only with automatic download off.
    AutoInstallJava(LaunchTask* parent, MinecraftInstance* instance, JavaInstallList* javaList);
    ~AutoInstallJava() override;

    bool canAbort() const override;

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // What the pool found of the Java the settings name and of the managed one the instance needs.
    struct Present
    {
        bool overridden = false;
        bool managed = false;
    };

    void decide(Present present);
    void chooseInstalled();
    void selectInstalled();
    void setJavaPath(const QString& path);
    void setJavaPathFromPartial();
    void tryNextMajorJava();
    void downloadJava(const Meta::Version::Ptr& version, const QString& javaName);
    void runSubTask(const Task::Ptr& task);
    // <JavaDir>/<name>/bin/java, or empty for a name that is not one plain folder name.
    QString managedBinary(const QString& name) const;
    QString managedFolder() const;
    // `reason` with the Java this instance needs and where the player can choose another.
    QString explained(const QString& reason) const;

    QPointer<MinecraftInstance> m_instance;
    JavaInstallList* m_javaList;
    // The load, scan or download this waits for now.
    Task::ChildSlot m_currentTask{this};
    qsizetype m_nextMajorIndex = 0;
    QString m_supportedArchitecture;
};
