#include "DataMigration.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"

DataMigration::DataMigration(QString currentData, QString oldData, QString oldName, QString configFile)
    : m_currentData(std::move(currentData))
    , m_oldData(std::move(oldData))
    , m_oldName(std::move(oldName))
    , m_configFile(std::move(configFile))
{}

QString DataMigration::markerPath() const
{
    return FS::PathCombine(m_currentData, m_oldName + "_nomigrate.txt");
}

bool DataMigration::isPending() const
{
    const bool oldSettings = QFileInfo::exists(FS::PathCombine(m_oldData, m_configFile)) ||
                             QFileInfo::exists(FS::PathCombine(m_oldData, BuildConfig.settingsFileName));
    const QString oldCanonical = QDir(m_oldData).canonicalPath();
    const bool sameFolder = !oldCanonical.isEmpty() && oldCanonical == QDir(m_currentData).canonicalPath();
    return oldSettings && !sameFolder && !QFileInfo::exists(markerPath());
}

bool DataMigration::hasCurrentData() const
{
    return QFileInfo::exists(FS::PathCombine(m_currentData, BuildConfig.settingsFileName));
}

QString DataMigration::question() const
{
    if (hasCurrentData()) {
        return tr("Old data from %1 was found, but you already have existing data for %2. Sadly you will need to "
                  "migrate yourself. Do you want to be reminded of the pending data migration next time you start "
                  "%2?")
            .arg(m_oldName, BuildConfig.displayName);
    }
    const QFileInfo oldLog(FS::PathCombine(m_oldData, m_oldName + "-0.log"));
    if (oldLog.exists()) {
        return tr("It looks like you used %1 on %2 before. Do you want to migrate your data to the new location of "
                  "%3?")
            .arg(m_oldName, QLocale().toString(oldLog.lastModified(), QLocale::LongFormat), BuildConfig.displayName);
    }
    return tr("It looks like you used %1 before. Do you want to migrate your data to the new location of %2?")
        .arg(m_oldName, BuildConfig.displayName);
}

Filters::Filter DataMigration::matcher() const
{
    using namespace Filters;
    return any({equals(m_configFile), equals(BuildConfig.settingsFileName), startsWith("logs/"),
                equals("accounts.json"), startsWith("accounts/"), startsWith("assets/"), startsWith("icons/"),
                startsWith("instances/"), startsWith("libraries/"), startsWith("mods/"), startsWith("themes/")});
}

void DataMigration::setDoNotMigrate() const
{
    QFile marker(markerPath());
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "setDoNotMigrate failed; Failed to open file" << marker.fileName()
                   << "for writing:" << marker.errorString();
        return;
    }
    marker.close();
}
