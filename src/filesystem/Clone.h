#pragma once

#include <QDir>
#include <QList>
#include <QObject>
#include <QPair>
#include <system_error>

#include "filesystem/TreeOperation.h"

namespace FS {
// Copies one file or a folder tree by copy-on-write cloning (reflinks). Both ends must be on one volume
// whose file system can clone; a clone never replaces an existing file and never reproduces links.
class clone final : public QObject, public TreeOperation<clone>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(clone)
public:
    clone(const QString& src, const QString& dst, QObject* parent = nullptr);

    qint64 clonedCount() const { return m_cloned; }
    QList<QPair<QString, QString>> failedClones() const { return m_failedClones; }

    using TreeOperation::operator();
    // Clones the part below offset (relative to both roots). False when the volumes cannot clone or any
    // file failed.
    bool operator()(const QString& offset, bool dryRun = false);

signals:
    void fileCloned(const QString& src, const QString& dst);
    void cloneFailed(const QString& src, const QString& dst);

private:
    void cloneOne(const TreeEntry& entry, bool dryRun);

    QDir m_src;
    QDir m_dst;
    qint64 m_cloned = 0;
    QList<QPair<QString, QString>> m_failedClones;
};

// Clones one file; err is clear on success.
bool clone_file(const QString& src, const QString& dst, std::error_code& err);
}  // namespace FS
