/*
 * Loads a component file into a VersionFile and saves JSON documents to disk. Loading opens the
 * file, checks its size, reads it, parses the JSON and hands the document to OneSixVersionFormat;
 * a failure at any of these steps ends in a stand-alone error file instead. Saving writes the
 * indented text through TSaveFile and succeeds only with its commit.
 */
#include "ProfileUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include "filesystem/BoundedRead.h"
#include "filesystem/FileErrorText.h"
#include "filesystem/FileIO.h"
#include "filesystem/TSaveFile.h"
#include "util/Exception.h"
#include "util/MainThreadCheck.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace ProfileUtils {
namespace {
// 8 * 1048576 = 8388608 bytes; a file of exactly this size is still accepted.
constexpr qint64 maxVersionFileBytes = qint64(8) << 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("ProfileUtils", text);
}

// The file's base name serves as both name and uid, because nothing from the broken document can
// be relied on.
VersionFile::Ptr createErrorVersionFile(const QString& fileId, const QString& error)
{
    auto file = std::make_shared<VersionFile>();
    file->name = fileId;
    file->uid = fileId;
    file->addProblem(ProblemSeverity::Error, error);
    return file;
}

// Line from 1, column as the count of bytes before the offset on its line.
std::pair<int, int> lineAndColumn(const QByteArray& data, int offset)
{
    int line = 1;
    int column = 0;
    for (int i = 0; i < offset && i < data.size(); ++i) {
        if (data[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return {line, column};
}
}  // namespace

VersionFile::Ptr parseJsonFile(const QFileInfo& fileInfo, bool requireOrder)
{
    // Cuts only the last suffix: "net.minecraft.json" gives "net.minecraft".
    const QString fileId = fileInfo.completeBaseName();
    QFile file(fileInfo.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Unable to open the version file" << file.fileName() << ":" << file.errorString();
        return createErrorVersionFile(
            fileId, tr("Unable to open the version file %1: %2.").arg(fileInfo.fileName(), FS::fileErrorText(file)));
    }
    // A version file is some KiB; one from a pack that is far larger is refused before it is read.
    if (file.size() > maxVersionFileBytes)
        return createErrorVersionFile(fileId, FS::tooLargeText(fileInfo.fileName(), maxVersionFileBytes));
    // The limit is passed again because the file can grow after the size check.
    const QByteArray data = FS::readUpTo(file, maxVersionFileBytes);
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        const auto [line, column] = lineAndColumn(data, error.offset);
        // The parser's own text goes to the log; the user gets a translatable message with the
        // position.
        qWarning() << "Unable to process the version file" << file.fileName() << ":" << error.errorString();
        return createErrorVersionFile(fileId, tr("Unable to process the version file %1: %2 at line %3 column %4.")
                                                  .arg(fileInfo.fileName(), tr("it is damaged"))
                                                  .arg(line)
                                                  .arg(column));
    }
    try {
        return OneSixVersionFormat::versionFileFromJson(doc, fileInfo.absoluteFilePath(), requireOrder);
    } catch (const Exception& e) {
        // Whatever was read before the exception is dropped, so the result holds just this error.
        return createErrorVersionFile(fileId, e.cause());
    }
}

bool saveJsonFile(const QJsonDocument& doc, const QString& filename)
{
    MainThreadCheck::warnIfMain("writing a version file");
    const QByteArray data = doc.toJson(QJsonDocument::Indented);
    TSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Couldn't open" << filename << "for writing:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    file.write(data);
    if (!file.commit()) {
        qWarning().noquote() << "Couldn't save" << filename << "error:" << file.errorString();
        return false;
    }
    return true;
}
}  // namespace ProfileUtils
