/*
 * Turns the error state that a QFileDevice already holds into a short translated phrase. The write
 * variant rewords the few errors that read differently for a file being written and passes the
 * rest on to the general one.
 */
#include "filesystem/FileErrorText.h"

#include <QCoreApplication>
#include <QFile>

namespace FS {
QString fileErrorText(const QFileDevice& file)
{
    const auto text = [](const char* source) { return QCoreApplication::translate("FS", source); };
    switch (file.error()) {
        case QFileDevice::OpenError:
            // An open error alone does not tell a missing file from a refused one, so the disk is
            // asked now, by the file's name.
            return QFile::exists(file.fileName()) ? text("the launcher may not open it") : text("it does not exist");
        case QFileDevice::PermissionsError:
            return text("the launcher may not open it");
        case QFileDevice::ReadError:
            return text("it could not be read");
        case QFileDevice::ResourceError:
            return text("the disk is full or out of reach");
        case QFileDevice::WriteError:
            return text("it could not be written");
        case QFileDevice::RemoveError:
            return text("it could not be removed");
        case QFileDevice::RenameError:
            return text("it could not be renamed");
        default:
            return text("it could not be used");
    }
}

QString fileWriteErrorText(const QFileDevice& file)
{
    // Answered before fileErrorText() can look for the file: a new file that failed to open would
    // be called missing. A full disk still gets its words through the default.
    switch (file.error()) {
        case QFileDevice::OpenError:
        case QFileDevice::PermissionsError:
            return QCoreApplication::translate("FS", "the launcher may not write there");
        case QFileDevice::UnspecifiedError:
            return QCoreApplication::translate("FS", "it could not be written");
        default:
            return fileErrorText(file);
    }
}
}  // namespace FS
