#include "StagedFile.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

#include "base/SavePathRegistry.h"
#include "filesystem/StdPath.h"
#include "platform/FileFacts.h"

namespace {
constexpr int g_nameAttempts = 16;
}  // namespace

StagedFile::StagedFile(const QString& target, Sync sync)
    : m_target(target), m_prefix(QFileInfo(target).absoluteFilePath() + "."), m_sync(sync)
{
    if (auto* registry = SavePathRegistry::active())
        registry->addQSavePath(m_prefix);
}

StagedFile::~StagedFile()
{
    discardTemporary();
    if (auto* registry = SavePathRegistry::active())
        registry->removeQSavePath(m_prefix);
}

bool StagedFile::open(OpenMode mode)
{
    if (m_open || (mode & ReadOnly) || !(mode & WriteOnly)) {
        setErrorString(tr("A staged file can only be opened once, for writing"));
        return false;
    }
    // NewOnly never reuses a name: a leftover from a crash, or a file someone else is writing.
    for (int attempt = 0; attempt < g_nameAttempts; ++attempt) {
        setFileName(m_prefix + QString::number(QRandomGenerator::global()->generate64(), 36));
        if (QFile::open(WriteOnly | NewOnly)) {
            m_open = true;
            return true;
        }
        if (!QFile::exists(fileName()))
            return false;
    }
    return false;
}

bool StagedFile::commit()
{
    if (!m_open) {
        setErrorString(tr("Nothing was written"));
        return false;
    }
    bool ok = flush() && error() == NoError;
    if (ok && m_sync == Sync::BeforeRename && !Platform::syncFileData(handle())) {
        setErrorString(tr("Could not write the file to disk"));
        ok = false;
    }
    QFile::close();
    if (ok) {
        std::error_code error;
        std::filesystem::rename(FS::toStdPath(fileName()), FS::toStdPath(m_target), error);
        if (error) {
            setErrorString(FS::systemErrorText(error));
            ok = false;
        }
    }
    if (!ok)
        QFile::remove();
    m_open = false;
    return ok;
}

void StagedFile::cancelWriting()
{
    discardTemporary();
}

void StagedFile::discardTemporary()
{
    if (!m_open)
        return;
    QFile::close();
    QFile::remove();
    m_open = false;
}
