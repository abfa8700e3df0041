#include "BaseEntity.h"

#include "meta/BaseEntityLoadTask.h"
#include "meta/MetaContext.h"

namespace Meta {
bool sameSha256(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

BaseEntity::~BaseEntity()
{
    if (m_currentLoadTask)
        m_currentLoadTask->forgetEntity();
}

QUrl BaseEntity::url() const
{
    // A path-only reference: a colon in a uid must not read as a scheme, nor '?' or '#' end the path.
    QUrl relative;
    relative.setPath("./" + localFilename(), QUrl::DecodedMode);
    return m_context.baseUrl().resolved(relative);
}

Task::Ptr BaseEntity::loadTask(Net::Mode mode, bool forceReload)
{
    // Also a task handed out but not started yet: loads composed together would each fetch the file.
    if (m_currentLoadTask && !m_currentLoadTask->isFinished())
        return m_currentLoadTask;
    m_currentLoadTask = makeShared<BaseEntityLoadTask>(this, mode, forceReload);
    return m_currentLoadTask;
}

bool BaseEntity::isLoaded() const
{
    if (m_expectedSha256.isEmpty())
        return m_loadStatus == LoadStatus::Remote;
    return m_loadStatus != LoadStatus::NotLoaded && sameSha256(m_loadedSha256, m_expectedSha256);
}
}  // namespace Meta
