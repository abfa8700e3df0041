#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace Platform {
// Tells which files of one folder were written and closed, or moved in, with a single watch on the folder,
// however many files it holds. A folder watcher tells entries that come and go; this tells a file written
// over in place too.
class FolderWrites final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderWrites)
public:
    explicit FolderWrites(QObject* parent = nullptr);
    ~FolderWrites() override;

    // Watches `folder` in place of the one before; false when it cannot be watched.
    bool watch(const QString& folder);
    // Drops the watch; the descriptor stays open until destruction.
    void stop();
    QString folder() const { return m_folder; }

signals:
    // The absolute path of a file written in the folder.
    void fileWritten(const QString& path);

private:
    void readEvents();

    int m_fd = -1;
    int m_watch = -1;
    QString m_folder;
    QSocketNotifier* m_notifier = nullptr;
};
}  // namespace Platform
