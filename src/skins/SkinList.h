#pragma once

#include <QAbstractListModel>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

#include "accounts/MinecraftAccount.h"
#include "skins/SkinModel.h"

// The player's skin library: the skin PNG files of one folder and its "index.json", which remembers per
// skin the cape worn with it, the arm model and the source URL. The folder is watched, so files that other
// programs add or remove show up by themselves. The account's current skin is added when the folder lacks
// it. GUI thread only.
class SkinList final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinList)
public:
    SkinList(QObject* parent, QString path, MinecraftAccount::Ptr account);
    // Saves the index.
    ~SkinList() override;

    void save();
    // Copies a skin file into the folder under a free name; empty on success, else why not.
    QString installSkin(const QString& path, const QString& name = {});
    void installSkins(const QStringList& paths);
    int getSkinIndex(const QString& name) const;
    // Valid only until the rows change.
    const SkinModel* skin(const QString& name) const;
    SkinModel* skin(const QString& name);
    bool deleteSkin(const QString& name, bool trash);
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

public Q_SLOTS:
    void directoryChanged(const QString& path);
    void fileChanged(const QString& path);
    bool update();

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
    // The folder's entries, hidden ones too.
    QFileInfoList listFolder() const;
    static QHash<QString, EntryState> stateOf(const QFileInfoList& entries);
    static EntryState entryState(const QString& path);
    QList<SkinModel> readIndex() const;
    bool addAccountSkin(QList<SkinModel>& skins) const;

    QFileSystemWatcher* m_watcher;
    bool m_watching = false;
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
};
