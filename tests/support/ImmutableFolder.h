#pragma once

#include <QString>

// Makes a folder immutable while it lives, so that nothing in it can be added, moved or removed whatever the
// rights of the test; or append-only, so that entries can come in but none can go. Sets the flag in this process:
// starting chattr would fork, and a fork while pool threads run makes the thread sanitizer lose the order of what this
// thread wrote before it.
class ImmutableFolder final
{
public:
    enum class Lock { Everything, Removals };
    explicit ImmutableFolder(const QString& path, Lock lock = Lock::Everything);
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    // False where the file system or the rights of the test do not allow it.
    bool isImmutable() const { return m_immutable; }
    // Lifts the flag before the end of the scope.
    void release();

private:
    const QString m_path;
    const int m_flag;
    bool m_immutable = false;
};
