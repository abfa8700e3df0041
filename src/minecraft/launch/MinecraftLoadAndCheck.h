#pragma once

#include <QPointer>

#include "net/Mode.h"
#include "tasks/ChildSlot.h"
#include "tasks/Task.h"
#include "util/SharedQObjectPtr.h"
#include "versionmodel/MetadataCopies.h"

class MinecraftInstance;

// Reloads the instance's component list and follows its resolution, so the launch has a current launch
// profile; offline it resolves from what is on disk. A profile that uses a broken library is refused.
class MinecraftLoadAndCheck final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MinecraftLoadAndCheck)
public:
    MinecraftLoadAndCheck(MinecraftInstance* instance,
                          Net::Mode mode,
                          MetadataCopies copies = MetadataCopies::AfterIndexAnswer)
        : m_instance(instance), m_mode(mode), m_copies(copies)
    {}
    // Lets go of the resolution without stopping it: it is the component list's, and others may follow it.
    ~MinecraftLoadAndCheck() override;

    bool canAbort() const override;

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // After the resolution: refuses a profile that uses a broken library, naming it.
    void checkLibraries();

    QPointer<MinecraftInstance> m_instance;
    Net::Mode m_mode;
    MetadataCopies m_copies;
    // The component list's resolution; its end is this task's end.
    Task::ChildSlot m_resolution{this};
};
