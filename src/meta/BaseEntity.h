#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <functional>

#include "net/Mode.h"
#include "tasks/Task.h"

namespace Meta {
class BaseEntityLoadTask;
class Context;

// One file of the metadata server held in memory: it knows its place on the server and in the local
// folder, the SHA-256 its parent list announces, the SHA-256 of what was loaded and where it came from.
class BaseEntity
{
    friend class BaseEntityLoadTask;

public:
    enum class LoadStatus { NotLoaded = 0, Local = 1, Remote = 2 };

    // The context (not owned) holds the index this entity belongs to and outlives it.
    explicit BaseEntity(Context& context) : m_context(context) {}
    virtual ~BaseEntity();
    Q_DISABLE_COPY_MOVE(BaseEntity)

    // Relative to the local metadata folder and to the server's base address.
    virtual QString localFilename() const = 0;
    virtual QUrl url() const;
    // Merges what a file said into the entity, on the entity's thread.
    using Applier = std::function<void(BaseEntity& entity)>;
    // Reads a file's object into plain values without touching any entity, so it runs on any thread; throws
    // Exception when the content is unusable.
    using Reader = Applier (*)(const QJsonObject& json);
    virtual Reader reader() const = 0;
    // Whether the uid and version id that name the file are safe path components; an entity with an
    // unsafe name is never loaded.
    virtual bool hasSafeName() const { return true; }

    // The running load task when there is one, else a new one; the caller starts it.
    Task::Ptr loadTask(Net::Mode mode = Net::Mode::Online, bool forceReload = false);
    // Whether the entity holds what the server currently publishes.
    bool isLoaded() const;
    void setSha256(const QString& sha256) { m_expectedSha256 = sha256; }
    QString expectedSha256() const { return m_expectedSha256; }
    QString loadedSha256() const { return m_loadedSha256; }
    LoadStatus status() const { return m_loadStatus; }
    Context& context() const { return m_context; }

private:
    Context& m_context;
    QString m_expectedSha256;
    QString m_loadedSha256;
    LoadStatus m_loadStatus = LoadStatus::NotLoaded;
    shared_qobject_ptr<BaseEntityLoadTask> m_currentLoadTask;
};

// Digests are hex text in either letter case.
bool sameSha256(const QString& a, const QString& b);
}  // namespace Meta
