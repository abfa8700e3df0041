#pragma once

#include <QAbstractListModel>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "instances/IconFolderScan.h"
#include "instances/OvxIcon.h"
#include "platform/FolderWatches.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/WatcherHold.h"

class QDir;
class QImage;
class Setting;

// An icon drawn at 128 px for a copy outside the icons folder, and what it was drawn from: the key with the
// program's version, and the user's file when there is one.
struct IconDrawing
{
    QImage image;
    QString origin;
    QString sourceFile;
};

// The catalogue of instance icons: the built-in images, looked up in the icon theme, merged with the image
// files of the user's icons folder, whose folders are watched and whose files are read on the pool. A user file
// whose key is a built-in key shows in place of the built-in image. Serves the icons as a list model and copies
// image files dropped onto it into the icons folder.
class IconList : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconList)
public:
    // `builtinPaths` are resource folders whose file names are the built-in keys; `path` is the icons folder.
    IconList(const QStringList& builtinPaths, const QString& path, QObject* parent = nullptr);
    ~IconList() override;

    // The launcher's own built-in icon folders, with their resources loaded.
    static QStringList builtInFolders();

    int getIconIndex(const QString& key) const;
    // Valid until the list next changes; null for an unknown key.
    const OvxIcon* icon(const QString& key) const;
    // Unknown keys give the image of "grass", and a null icon when that is missing too.
    QIcon getIcon(const QString& key) const;
    bool iconFileExists(const QString& key) const;
    // Every key the list answers to, "default" among them.
    QSet<QString> keys() const;

    bool addThemeIcon(const QString& key);
    // Shows a file just copied directly into the icons folder from the image decoded off the GUI thread, without
    // reading the folder again; a null image leaves the file to the watcher.
    void addInstalledIcon(const QString& key, const QString& path, const QImage& image);
    void installIcons(const QStringList& iconFiles);
    // Copies an image file into the icons folder on the pool, as `name` when given, unless a file of that name
    // is there; the entry shows once it is copied. `name` must be a plain file name: a name from outside (a
    // pack's logo) that holds a path is refused, and so is a link. Answers the key the file gets, empty when
    // refused at once.
    QString installIcon(const QString& file, const QString& name);
    // Writes `image` as a PNG file named `name` (a plain file name ending in ".png") into the icons folder on
    // the pool, unless the name's key has an icon file already. The entry appears through the watcher.
    // Answers whether the write was asked for.
    bool installIconImage(const QImage& image, const QString& name);
    bool deleteIcon(const QString& key);
    // Moves a user's icon file to the trash, or deletes it where there is none, on the pool; the entry goes
    // through the watcher. Answers whether the key names a user's file.
    bool trashIcon(const QString& key);
    // The icon of `key` drawn for writeIcon; in memory only, so the window may draw it at once.
    IconDrawing drawIcon(const QString& key) const;
    // Writes a drawn icon to `path`, unless the file there was written from the same icon already. Disk work,
    // for the pool; false when the file could not be written.
    static bool writeIcon(const IconDrawing& drawing, const QString& path, const char* format);

    QString getDirectory() const;
    QString iconDirectory(const QString& key) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool dropMimeData(const QMimeData* data,
                      Qt::DropAction action,
                      int row,
                      int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // The image or the position of this key's icon may have changed; empty once after construction.
    void iconUpdated(QString key);

public Q_SLOTS:
    void directoryChanged(const QString& path);
    void SettingChanged(const Setting& setting, QVariant value);

private:
    void rescan();
    // `started`: the scan's number, from when its listing was asked for.
    void applyScan(const IconFolderScan& scan, quint64 started);
    // Watches of the folder followed now; made anew when the list follows another.
    void watchAnew();
    bool addLoadedIcon(const QString& key,
                       const QString& name,
                       const QIcon& loaded,
                       const QString& path,
                       IconType type);
    QString keyOfFile(const QString& path) const;
    void sortIconList();
    void rebuildKeyIndex();
    void reindex();

    // Added on the pool by the scans, which find the folders.
    std::optional<WatcherHold<Platform::FolderWatches>> m_watches;
    // What the last look at the folder saw of each file, so unchanged files are not read again.
    QHash<QString, IconFileFacts> m_fileFacts;
    bool m_scanRunning = false;
    bool m_scanAgain = false;
    // Scans asked for so far, and the files installed since the scan of that number was asked for: a listing
    // made before an install cannot know its file, and must not take it off the list.
    quint64 m_scansStarted = 0;
    QHash<QString, quint64> m_installedDuringScan;
    QMap<QString, int> m_nameIndex;
    QList<OvxIcon> m_icons;
    // Absolute; empty until the first folder is set.
    QString m_folder;
    SerialPoolQueue m_diskChanges;
};

// The display name of an icon file: its base name, led by its folder path below the icons folder.
QString formatName(const QDir& iconsDir, const QFileInfo& iconFile);
