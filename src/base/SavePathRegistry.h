#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Prefixes of atomic saves in progress, so folder scans can skip half-written files.
// Used from any thread; every access holds the registry's own mutex.
class SavePathRegistry final
{
public:
    SavePathRegistry() = default;
    Q_DISABLE_COPY_MOVE(SavePathRegistry)

    void addQSavePath(const QString& prefix);
    void removeQSavePath(const QString& prefix);
    bool checkQSavePath(const QString& path) const;

    // The registry of the running launcher, or null where there is none (the link helper, most tests).
    static SavePathRegistry* active();
    static void setActive(SavePathRegistry* registry);

private:
    QHash<QString, int> m_counts;
    mutable QMutex m_mutex;
};
