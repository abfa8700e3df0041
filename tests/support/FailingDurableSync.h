#pragma once

#include <QString>
#include <QStringList>

#include "filesystem/StagedFile.h"
#include "tasks/DurableWrites.h"

// Fails the durable writes of the named files while it lives, as a full or broken disk would; other files
// are written as usual. The plain sync comes back when it goes, once every write has ended.
class FailingDurableSync final
{
public:
    explicit FailingDurableSync(const QStringList& failedTargets)
    {
        DurableWrites::setFileSync(
            [failedTargets](StagedFile& file) { return !failedTargets.contains(file.target()) && file.syncData(); });
    }
    ~FailingDurableSync()
    {
        DurableWrites::waitForAll(10000);
        DurableWrites::setFileSync({});
    }
    Q_DISABLE_COPY_MOVE(FailingDurableSync)
};
