#pragma once

#include <QFileInfo>

#include "BasicCatPack.h"

// A single image file dropped into the cat-pack folder.
class FileCatPack final : public BasicCatPack
{
public:
    FileCatPack(const QString& id, const QFileInfo& file) : BasicCatPack(id), m_path(file.absoluteFilePath()) {}

    using BasicCatPack::path;
    QString path(const QDate&) const override { return m_path; }

private:
    QString m_path;
};
