#include "RuntimeStaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "filesystem/FileOperations.h"

namespace Java {
namespace {
QString stagingText(const char* text)
{
    return QCoreApplication::translate("Java::RuntimeStaging", text);
}
}  // namespace

bool isSafeRuntimeName(const QString& name)
{
    static const QRegularExpression allowed("^[A-Za-z0-9._+-]+$");
    return name != "." && name != ".." && allowed.match(name).hasMatch();
}

RuntimeStaging::RuntimeStaging(QString finalPath) : m_finalPath(QDir::cleanPath(std::move(finalPath))) {}

RuntimeStaging::~RuntimeStaging()
{
    discard();
}

QString RuntimeStaging::prepare()
{
    const QFileInfo target(m_finalPath);
    if (!QDir().mkpath(target.absolutePath()))
        return stagingText("Could not create the Java folder %1").arg(target.absolutePath());
    QTemporaryDir staging(target.absolutePath() + "/." + target.fileName() + ".download-XXXXXX");
    if (!staging.isValid())
        return stagingText("Could not create a folder for the Java download: %1").arg(staging.errorString());
    staging.setAutoRemove(false);
    m_path = staging.path();
    return {};
}

QString RuntimeStaging::commit()
{
    if (m_path.isEmpty())
        return stagingText("The Java download has no folder to install");
    QFile::setPermissions(
        m_path, QFile::permissions(m_path) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QFileInfo target(m_finalPath);
    QString previous;
    if (target.exists() || target.isSymLink()) {
        previous = m_path + ".previous";
        if (!QDir().rename(m_finalPath, previous))
            return stagingText("Could not move the installed Java %1 aside").arg(m_finalPath);
    }
    if (!QDir().rename(m_path, m_finalPath)) {
        if (!previous.isEmpty())
            QDir().rename(previous, m_finalPath);
        return stagingText("Could not move the downloaded Java into %1").arg(m_finalPath);
    }
    m_path.clear();
    if (!previous.isEmpty())
        deleteOnPool(previous);
    return {};
}

void RuntimeStaging::deleteOnPool(const QString& path)
{
    m_removals.run(nullptr, [path] { return FS::deletePath(path); });
}

void RuntimeStaging::whenRemoved(QObject* receiver, std::function<void()> then)
{
    m_removals.run(
        receiver, [] { return true; }, [then = std::move(then)](bool) { then(); });
}

void RuntimeStaging::discard()
{
    if (!m_path.isEmpty())
        deleteOnPool(m_path);
    m_path.clear();
}
}  // namespace Java
