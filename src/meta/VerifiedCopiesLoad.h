#pragma once

#include <QString>
#include <functional>

#include "meta/Version.h"
#include "meta/VersionList.h"
#include "tasks/ChildSlot.h"

namespace Meta {
class Index;

// Loads one version for a launch with everything in place: when the index's local copy vouches for the
// list's copy and the list's copy for the version's, the version is bound from them at once and the index is
// asked alongside, so the launch waits for no round trip; a changed index reaches the next launch. A copy
// that is missing or does not match, or an index already asked in this run, makes it the online load.
class VerifiedCopiesLoad final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerifiedCopiesLoad)
public:
    // The index (not owned) lives as long as the metadata context.
    VerifiedCopiesLoad(Index* index, QString uid, QString version);
    ~VerifiedCopiesLoad() override = default;

    bool canAbort() const override;

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // Runs a local load, then `next` when it ended well; any other end hands over to the online load.
    void afterLocalLoad(const Task::Ptr& load, std::function<void()> next);
    void listCopyRead();
    void versionCopyRead();
    void loadOnline();

    Index* m_index;
    QString m_uid;
    QString m_versionId;
    VersionList::Ptr m_list;
    Version::Ptr m_version;
    Task::ChildSlot m_current{this};
};
}  // namespace Meta
