#include "FTBAppListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>

#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace FTBImportAPP {

ListModel::ListModel(SettingsObject* settings, QObject* parent) : PackRecordList(parent), m_settings(settings) {}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    const Modpack* found = packAt(index);
    if (!found)
        return {};
    const Modpack& pack = *found;
    switch (role) {
        case Qt::DisplayRole:
            return pack.name;
        case Qt::DecorationRole:
            return m_icons.value(index.row());
        default:
            // The game version is short enough to stand whole as the tool tip.
            return sharedRole(role, pack, pack.name, tr("Minecraft %1").arg(pack.mcVersion));
    }
}

void ListModel::update()
{
    const QString chosen = m_settings ? instancesPathSetting.get(*m_settings) : QString();
    // Handed back through the application, which outlives the model: closing the dialog never waits for a
    // slow disk, and a scan that lands after the model went is dropped.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [chosen] { return scanFolders(chosen); },
        [self = QPointer<ListModel>(this), generation = ++m_generation](Scan scan) {
            if (self && generation == self->m_generation)
                self->show(std::move(scan));
        });
}

ListModel::Scan ListModel::scanFolders(const QString& chosen)
{
    Scan scan;
    scan.dynamicPath = getDynamicPath();
    scanFolder(chosen, scan.packs);
    scanFolder(scan.dynamicPath, scan.packs);
    return scan;
}

void ListModel::scanFolder(const QString& folder, QList<Modpack>& packs)
{
    MainThreadCheck::warnIfMain("listing FTB App instances");
    // A relative path (a Windows path in the FTB App's settings reads as one here) names no folder of ours.
    const QFileInfo info(folder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !info.exists() || !info.isDir())
        return;
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::Readable | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool listed =
            std::any_of(packs.cbegin(), packs.cend(), [&path](const Modpack& pack) { return pack.path == path; });
        if (listed)
            continue;
        Modpack pack = parseDirectory(path);
        if (!pack.path.isEmpty())
            packs.append(std::move(pack));
    }
}

void ListModel::show(Scan scan)
{
    m_dynamicPath = std::move(scan.dynamicPath);
    beginResetModel();
    m_packs = std::move(scan.packs);
    m_icons.clear();
    m_icons.reserve(m_packs.size());
    for (const Modpack& pack : std::as_const(m_packs))
        m_icons.append(pack.icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(pack.icon)));
    endResetModel();
    emit scanned();
}

void ListModel::setPath(const QString& path)
{
    if (m_settings)
        instancesPathSetting.set(*m_settings, path);
    update();
}

QString ListModel::getUserPath() const
{
    const QString chosen = m_settings ? instancesPathSetting.get(*m_settings) : QString();
    return chosen.isEmpty() ? m_dynamicPath : chosen;
}

}  // namespace FTBImportAPP
