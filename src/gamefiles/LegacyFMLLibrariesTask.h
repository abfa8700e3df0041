#pragma once

#include <QList>
#include <QMap>
#include <functional>

#include "net/MetaEntry.h"
#include "tasks/ChildSlot.h"
#include "tasks/Task.h"
#include "versionfiles/VersionFilterData.h"

class GameFilesOwner;

// Old Forge (the "legacyFML" trait) expects fixed side libraries in the game folder's "lib": the missing
// ones are fetched into the download cache, checked by SHA-1, and copied there on the pool.
class LegacyFMLLibrariesTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LegacyFMLLibrariesTask)
public:
    // The side libraries by game version; the compiled-in table unless a caller brings its own.
    using LibraryTable = QMap<QString, QList<FMLlib>>;
    explicit LegacyFMLLibrariesTask(GameFilesOwner* instance,
                                    LibraryTable table = g_VersionFilterData.legacyFmlLibraries);

    bool canAbort() const override { return true; }
    // Called on the pool before each library is copied into "lib"; set before the task starts.
    void setCopyingHook(std::function<void(const QString& name)> hook) { m_copyingHook = std::move(hook); }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void fmllibsFinished();
    void fmllibsFailed(QString reason);

private:
    void fetchMissing(const QList<FMLlib>& missing);
    void download(const QList<MetaEntry::Ptr>& entries);

    struct LibraryCopy
    {
        QString name;
        QString source;
        QString target;
    };
    struct CopyOutcome
    {
        enum Failure { None, NoFolder, NotCopied } failure = None;
        // The library the copying stopped at.
        QString name;
    };
    // On the pool: every copy in turn, up to the first that fails.
    static CopyOutcome copyLibraries(const QList<LibraryCopy>& copies, const std::function<void(const QString&)>& hook);
    void copiesMade(const CopyOutcome& outcome, qsizetype count);

    // "LegacyFMLLibsURLOverride" when it is not empty, else the built-in store.
    QString baseUrl() const;

    GameFilesOwner* m_instance;
    LibraryTable m_table;
    // Its end is this task's end.
    Task::ChildSlot m_downloadJob{this};
    QList<FMLlib> m_fmlLibsToProcess;
    std::function<void(const QString&)> m_copyingHook;
    // The copy into "lib" is on the pool: an abort waits for it, so the task never ends while it still writes.
    bool m_copying = false;
    bool m_abortAsked = false;
};
