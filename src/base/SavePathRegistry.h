#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Prefixes of atomic saves in progress, so folder scans can skip half-written files. The running launcher
// installs its registry (Installed<SavePathRegistry>). Used from any thread; every access holds the
// registry's own mutex.
class SavePathRegistry final
{
public:
    SavePathRegistry() = default;
    Q_DISABLE_COPY_MOVE(SavePathRegistry)

    void addQSavePath(const QString& prefix);
    void removeQSavePath(const QString& prefix);
    bool checkQSavePath(const QString& path) const;

private:
    QHash<QString, int> m_counts;
    mutable QMutex m_mutex;
};
