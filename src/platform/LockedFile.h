#pragma once

#include <QFile>

// A file with an advisory inter-process lock (flock). The kernel drops the lock when the process dies,
// so a crashed launcher never leaves a stale lock behind.
class LockedFile final : public QFile
{
public:
    enum LockMode { NoLock = 0, ReadLock = 1, WriteLock = 2 };

    LockedFile() = default;
    explicit LockedFile(const QString& name) : QFile(name) {}
    ~LockedFile() override;

    // Truncation is refused: the file may be locked by another process.
    bool open(OpenMode mode) override;

    bool lock(LockMode mode, bool block = true);
    bool unlock();
    bool isLocked() const { return m_lockMode != NoLock; }
    LockMode lockMode() const { return m_lockMode; }

private:
    LockMode m_lockMode = NoLock;
};
