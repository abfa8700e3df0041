#pragma once

#include <QString>
#include <functional>

#include "tasks/SerialPoolQueue.h"

namespace Java {
// One path component of letters, digits and ._+-, and neither "." nor "..".
bool isSafeRuntimeName(const QString& name);

// A new folder beside a runtime's target that takes the target's place only once everything is in it, so a
// failed download never leaves a half runtime behind nor removes the one already installed.
class RuntimeStaging
{
public:
    explicit RuntimeStaging(QString finalPath);
    ~RuntimeStaging();
    RuntimeStaging(const RuntimeStaging&) = delete;
    RuntimeStaging& operator=(const RuntimeStaging&) = delete;

    // Creates the staging folder; an error text on failure.
    QString prepare();
    QString path() const { return m_path; }
    // Moves the staging folder onto the target, replacing an older runtime there; an error text on failure.
    QString commit();
    // Removes the staging folder unless it was committed.
    void discard();
    // Runs `then` on the receiver's thread once the folders the commit replaced or discard() gave up are gone:
    // a runtime is thousands of files, so they go on the pool.
    void whenRemoved(QObject* receiver, std::function<void()> then);

private:
    void deleteOnPool(const QString& path);

    QString m_finalPath;
    QString m_path;
    SerialPoolQueue m_removals{"Java runtime staging"};
};
}  // namespace Java
