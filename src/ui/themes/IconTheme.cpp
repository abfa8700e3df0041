#include "IconTheme.h"

#include <QFile>
#include <QSettings>

IconTheme::IconTheme(const QString& id, const QString& path) : m_id(id), m_path(path) {}

bool IconTheme::load()
{
    const QString indexPath = m_path + "/index.theme";
    if (!QFile::exists(indexPath))
        return false;
    QSettings index(indexPath, QSettings::IniFormat);
    index.beginGroup("Icon Theme");
    const QVariant name = index.value("Name");
    index.endGroup();
    if (!name.isValid())
        return false;
    m_name = name.toString();
    return true;
}
