#include "ApplicationId.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>

namespace {
const QString applicationIdPrefix = "vk";
}

ApplicationId ApplicationId::fromPathAndVersion(const QString& path, const QString& version)
{
    const QByteArray hash = QCryptographicHash::hash((path + "-" + version).toUtf8(), QCryptographicHash::Sha1);
    return ApplicationId(applicationIdPrefix + QString::fromLatin1(hash.toHex().left(12)));
}

ApplicationId ApplicationId::fromTraditionalApp()
{
    const QString path = QCoreApplication::applicationFilePath().toLower();
    QString letters = path.mid(path.lastIndexOf('/') + 1);
    letters.remove(QRegularExpression("[^a-zA-Z]"));
    letters.truncate(6);
    const QByteArray pathBytes = path.toUtf8();
    const quint16 checksum = qChecksum(QByteArrayView(pathBytes), Qt::ChecksumIso3309);
    // Linux has no per-process session id to add; the per-user runtime folder separates users instead.
    return ApplicationId(applicationIdPrefix + letters + "-" + QString::number(checksum, 16));
}

ApplicationId ApplicationId::fromCustomId(const QString& id)
{
    return ApplicationId(applicationIdPrefix + id);
}

ApplicationId ApplicationId::fromRawString(const QString& id)
{
    return ApplicationId(id);
}
