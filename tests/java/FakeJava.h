#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"

// A shell script standing in for a Java executable. The body runs with the probe's arguments; "$LOG" names
// a file in the same folder the script may write to.
class FakeJava
{
public:
    explicit FakeJava(const QByteArray& body)
    {
        writeFile(path(), "#!/bin/sh\nLOG='" + logPath().toUtf8() + "'\n" + body + "\n");
        QFile::setPermissions(path(), QFile::permissions(path()) | QFile::ExeOwner);
    }

    // A script that prints `output` and exits with `exitCode`, appending its arguments to the log first.
    static QByteArray printing(const QByteArray& output, int exitCode = 0)
    {
        return "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$LOG\"; done; printf '%s' '" + output + "'; exit " +
               QByteArray::number(exitCode);
    }

    QString path() const { return m_dir.filePath("java"); }
    QString logPath() const { return m_dir.filePath("log"); }
    QByteArray log() const { return readFile(logPath()); }

private:
    QTemporaryDir m_dir;
};
