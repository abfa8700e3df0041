#pragma once

#include <QFile>
#include <QString>
#include <filesystem>
#include <system_error>

// Converts between Qt paths and standard-library paths with the same encoding that QFile uses,
// so both sides name the same file even for names that are not valid UTF-8.
namespace FS {
inline std::filesystem::path toStdPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline QString fromStdPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

inline QString systemErrorText(const std::error_code& err)
{
    return QString::fromStdString(err.message());
}
}  // namespace FS
