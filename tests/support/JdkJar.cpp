#include "JdkJar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <thread>

#include "SanitizerBuild.h"

namespace {
// Runs a JDK tool to its end, at most 60 s; an empty text when it succeeded.
QString runToolHere(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return program + " did not finish";
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + " failed: " + QString::fromLocal8Bit(process.readAll());
    return {};
}

QString runTool(const QString& program, const QStringList& arguments)
{
    if (!SanitizerBuild::thread)
        return runToolHere(program, arguments);
    // Qt starts a program through clone(), which the thread sanitizer does not follow, and loses track of the
    // threads that the starting thread creates afterwards: the test's own thread must not be the one.
    QString error;
    std::thread([&] { error = runToolHere(program, arguments); }).join();
    return error;
}
}  // namespace

JdkJar::JdkJar(const Source& source)
{
    const QString javac = QStandardPaths::findExecutable("javac");
    if (javac.isEmpty() || !m_dir.isValid()) {
        m_error = "javac is a build dependency and must be on the search path";
        return;
    }
    const QString binFolder = QFileInfo(javac).canonicalPath();
    m_java = QDir(binFolder).filePath("java");
    const QString sourcePath = m_dir.filePath("src/" + QString(source.className).replace('.', '/') + ".java");
    QDir().mkpath(QFileInfo(sourcePath).absolutePath());
    QFile file(sourcePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(source.text) < 0) {
        m_error = "cannot write " + sourcePath;
        return;
    }
    file.close();
    const QString classes = m_dir.filePath("classes");
    const QString jar = m_dir.filePath(source.jarName);
    m_error = runTool(javac, {"--release", source.release, "-Xlint:-options", "-d", classes, sourcePath});
    const QStringList pack = source.entryPoint ? QStringList{"cfe", jar, source.className} : QStringList{"cf", jar};
    if (m_error.isEmpty())
        m_error = runTool(QDir(binFolder).filePath("jar"), pack + QStringList{"-C", classes, "."});
    if (m_error.isEmpty())
        m_path = jar;
}
