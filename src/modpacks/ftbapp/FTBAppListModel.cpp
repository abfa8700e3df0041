#include "FTBAppListModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace FTBImportAPP {

ListModel::ListModel(SettingsObject* settings, QObject* parent)
    : PackRecordList(parent), m_settings(settings), m_dynamicPath(getDynamicPath())
{}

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
            return pack.icon;
        default:
            // The game version is short enough to stand whole as the tool tip.
            return sharedRole(role, pack, pack.name, tr("Minecraft %1").arg(pack.mcVersion));
    }
}

void ListModel::update()
{
    beginResetModel();
    m_packs.clear();
    scanFolder(m_settings ? instancesPathSetting.get(*m_settings) : QString());
    scanFolder(m_dynamicPath);
    endResetModel();
}

void ListModel::scanFolder(const QString& folder)
{
    // A relative path (a Windows path in the FTB App's settings reads as one here) names no folder of ours.
    const QFileInfo info(folder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !info.exists() || !info.isDir())
        return;
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::Readable | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool listed =
            std::any_of(m_packs.cbegin(), m_packs.cend(), [&path](const Modpack& pack) { return pack.path == path; });
        if (listed)
            continue;
        Modpack pack = parseDirectory(path);
        if (!pack.path.isEmpty())
            m_packs.append(std::move(pack));
    }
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
