#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Writes instance.cfg of instance `index` in `root` the way a long-time user has it: a dozen keys, every one with
// its uuid. Returns the file's path, or an empty string when it could not be written.
inline QString writeLongTimeInstanceConfig(const QString& root, int index)
{
    QFile config(root + "/instance.cfg");
    if (!QDir().mkpath(root) || !config.open(QIODevice::WriteOnly))
        return {};
    config.write(QString("[General]\nInstanceType=OneSix\nname=Instance number %1\niconKey=grass\n"
                         "uuid=%6\ntotalTimePlayed=%2\nlastTimePlayed=60\nlastLaunchTime=%3\n"
                         "notes=Some notes about this instance\nOverrideCommands=false\n"
                         "ManagedPack=%4\nManagedPackName=Pack %5\nMaxMemAlloc=4096\n")
                     .arg(index)
                     .arg(index * 60)
                     .arg(1700000000000LL + index)
                     .arg(index % 3 == 0 ? "true" : "false")
                     .arg(index % 50)
                     .arg(index, 32, 16, QChar('0'))
                     .toUtf8());
    return config.fileName();
}
