#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>

// An archive as players get them: Info-ZIP's `zip -r` over a tree of small text-like files (1-8 KiB) spread over
// folders, so it holds folder entries and deflated files. The tree is made below `work` and removed again.
// False when zip is missing or a step failed.
inline bool makeInfoZipArchive(const QString& work, const QString& archive, int files, int folders)
{
    const QString zip = QStandardPaths::findExecutable("zip");
    if (zip.isEmpty())
        return false;
    const QString tree = work + "/tree";
    QRandomGenerator generator(11);
    static const char words[] = "block stone grass water light chunk entity sound model texture ";
    for (int i = 0; i < files; ++i) {
        const QString folder = QString("%1/pack/f%2").arg(tree).arg(i % folders);
        if (i < folders && !QDir().mkpath(folder))
            return false;
        const int size = 1024 + int(generator.bounded(7 * 1024));
        QByteArray bytes;
        bytes.reserve(size + 16);
        while (bytes.size() < size) {
            bytes.append(words + generator.bounded(int(sizeof(words)) - 8), 8);
            if (generator.bounded(4) == 0)
                bytes.append(QByteArray::number(generator.generate()));
        }
        bytes.truncate(size);
        QFile file(QString("%1/file%2.txt").arg(folder).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    QProcess process;
    process.setWorkingDirectory(tree);
    process.start(zip, {"-r", "-q", archive, "pack"});
    const bool zipped =
        process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QDir(tree).removeRecursively();
    return zipped;
}
