#pragma once

#include <QAbstractListModel>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "accounts/MinecraftAccount.h"
#include "platform/FolderWatches.h"
#include "skins/SkinModel.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/WatcherHold.h"

// The player's skin library: the skin PNG files of one folder and its "index.json", which remembers per
// skin the cape worn with it, the arm model and the source URL. The folder is watched, so files that other
// programs add or remove show up by themselves. The account's current skin is added when the folder lacks
// it. The folder is listed, the index read and the images decoded on the pool; the rows shown stay until the
// new ones land. GUI thread only.
class SkinList final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinList)
public:
    SkinList(QObject* parent, QString path, MinecraftAccount::Ptr account);
    // Saves the index, once rows were read.
    ~SkinList() override;

    // Writes the index of the rows, on the pool; nothing before rows were read, which would lose the index.
    void save();
    // Rows read from the folder have landed.
    bool isLoaded() const { return m_loaded; }
    // Copies a skin file into the folder under a free name on the pool, then reads the folder again; `done`
    // follows with nothing on success, else why not.
    void installSkin(const QString& path, std::function<void(const QString& error)> done = {});
    // The same for each of `paths`, without answers.
    void installSkins(const QStringList& paths);
    int getSkinIndex(const QString& name) const;
    // Valid only until the rows change.
    const SkinModel* skin(const QString& name) const;
    SkinModel* skin(const QString& name);
    // The row goes at once, its file to the trash (or away) on the pool; false when there is no such row.
    bool deleteSkin(const QString& name);
    // The row of the account's current skin, or -1.
    int getSelectedAccountSkin() const;
    // Stores the skin's cape, model and URL in the row of the same path, or appends it; saves the index.
    void updateSkin(const SkinModel* skin);
    QString getDir() const { return m_folder.absolutePath(); }
    int count() const { return m_skins.size(); }

    void startWatching();
    void stopWatching();

    // A path in the folder at which nothing exists: the name itself, else the name with 1..256 added to
    // its base name; empty when all are taken.
    static QString getUniqueFile(const QString& folder, const QString& fileName);
    // A file name of letters, digits, '_' and '-' only, with ".png" added: what imports may create.
    static QString safeSkinFileName(QString name);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    bool dropMimeData(const QMimeData* data,
                      Qt::DropAction action,
                      int row,
                      int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // New rows from the folder landed.
    void rebuilt();

public Q_SLOTS:
    void directoryChanged(const QString& path);
    // Reads the folder again on the pool.
    void update();

private:
    void watchedFolderChanged();
    void rebuildIfChanged();
    // Sizes and times of the folder's entries by name, to tell a real change from a report of nothing new.
    struct EntryState
    {
        qint64 size = -1;
        qint64 seconds = 0;
        long nanoseconds = 0;
        bool operator==(const EntryState&) const = default;
    };
    // What the account's profile says of its current skin, taken on the GUI thread for a read on the pool.
    struct AccountSkin
    {
        QString url;
        QByteArray data;
        QString variant;
        QString cape;
        QString profileName;
    };
    // What a read of the folder found.
    struct Scan
    {
        // False when the folder was as known before and nothing else was read.
        bool changed = true;
        QHash<QString, EntryState> state;
        QList<SkinModel> skins;
        bool saveDue = false;
    };
    // A shown skin's texture and the state of its file when it was decoded.
    struct Shown
    {
        EntryState state;
        QImage texture;
    };
    // Reads the folder on the pool; with `onlyIfChanged`, the rest only when its entries differ from the known.
    void scan(bool onlyIfChanged);
    void scanned(Scan scan, const QString& folder, quint64 generation);
    // Takes the state of the index the list wrote at `path` as known, once it was looked at on the pool: the
    // folder's report of that write then brings no rebuild.
    void learnIndexState(const QString& path);
    // `skins` in place of the shown rows.
    void showRows(QList<SkinModel> skins);
    // On the pool: `indexInFlight` stands for the index file while a write of it is on its way; `known`, when
    // given, is the state that needs no rebuild; `shown` are the textures that need no decoding while their files
    // stay as they were.
    static Scan scanFolder(const QString& folder,
                           const std::optional<QJsonArray>& indexInFlight,
                           const AccountSkin& account,
                           const std::optional<QHash<QString, EntryState>>& known,
                           const QHash<QString, Shown>& shown,
                           const std::shared_ptr<Platform::FolderWatches::Set>& watches);
    // Empty when `path` was copied into `folder` as a skin, else why not. Reads the disk.
    static QString copySkinInto(const QString& folder, const QString& path);
    // The folder's entries, hidden ones too.
    static QFileInfoList listFolder(const QString& folder);
    static QHash<QString, EntryState> stateOf(const QFileInfoList& entries);
    static EntryState entryState(const QString& path);
    static QList<SkinModel> readIndex(const QDir& folder,
                                      const std::optional<QJsonArray>& indexInFlight,
                                      const SkinModel::Textures& decoded);
    static bool addAccountSkin(const QDir& folder, const AccountSkin& account, QList<SkinModel>& skins);

    // While watching; the folder's watch is added by the pool's reads.
    std::unique_ptr<WatcherHold<Platform::FolderWatches>> m_watches;
    QList<SkinModel> m_skins;
    QDir m_folder;
    MinecraftAccount::Ptr m_account;
    // Changes reported by the watcher come in bursts (an atomic save is a create and a rename); one
    // rebuild follows each burst.
    QTimer m_rebuildTimer;
    QHash<QString, EntryState> m_knownState;
    // The records of the index being written, which stand for that file until the write has landed.
    std::optional<QJsonArray> m_indexInFlight;
    QString m_indexInFlightPath;
    int m_indexWritesInFlight = 0;
    bool m_loaded = false;
    bool m_scanning = false;
    bool m_rescanAsked = false;
    // The next read is asked for whatever the folder's state.
    bool m_rescanForced = false;
    // Counts the saves and removals of the list's own: a read begun before one would take the edit back.
    quint64 m_generation = 0;
    // Copies and removals of files, in the order asked.
    SerialPoolQueue m_diskChanges;
};
