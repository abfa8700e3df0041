/*
 * Registers the target's absolute path plus a dot with the installed SavePathRegistry while the
 * object lives; both steps are skipped when no registry is installed.
 */
#include "TSaveFile.h"

#include <QFileInfo>

#include "base/Installed.h"
#include "base/SavePathRegistry.h"

TSaveFile::TSaveFile(const QString& path) : QSaveFile(path)
{
    addPath(path);
}

TSaveFile::~TSaveFile()
{
    if (auto* registry = Installed<SavePathRegistry>::get())
        registry->removeQSavePath(m_prefix);
}

void TSaveFile::addPath(const QString& path)
{
    m_prefix = QFileInfo(path).absoluteFilePath() + ".";
    if (auto* registry = Installed<SavePathRegistry>::get())
        registry->addQSavePath(m_prefix);
}
