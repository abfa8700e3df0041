#pragma once

#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "filesystem/FileIO.h"
#include "modpacks/PackFileSync.h"

// Stands in for a pack install's file sync: notes each file it puts on disk, or refuses every one, so a test can
// tell which files were on disk when the install reported its end. Paths are noted canonical.
class PackSyncProbe final
{
public:
    enum class Answer { Sync, Refuse };

    explicit PackSyncProbe(Answer answer = Answer::Sync) : m_state(std::make_shared<State>())
    {
        m_state->answer = answer;
    }

    PackFileSync::FileSync sync() const
    {
        return [state = m_state](const QStringList& paths) {
            if (state->answer == Answer::Refuse || !FS::syncFiles(paths))
                return false;
            const QMutexLocker lock(&state->mutex);
            for (const QString& path : paths)
                state->synced.insert(QFileInfo(path).canonicalFilePath());
            return true;
        };
    }
    QSet<QString> synced() const
    {
        const QMutexLocker lock(&m_state->mutex);
        return m_state->synced;
    }

private:
    struct State
    {
        QMutex mutex;
        QSet<QString> synced;
        Answer answer = Answer::Sync;
    };
    std::shared_ptr<State> m_state;
};
