#include "FakeGameJar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <thread>

#include "SanitizerBuild.h"

namespace {
const char* const source = R"(package net.example;

public final class FakeGame {
    public static void main(String[] args) throws Exception {
        if (java.util.Arrays.asList(args).contains("--stamp"))
            java.nio.file.Files.write(java.nio.file.Paths.get("fake-game-stamp.txt"),
                                      Long.toString(System.currentTimeMillis()).getBytes("UTF-8"));
        System.out.println("FAKE GAME " + String.join("|", args));
        if (java.util.Arrays.asList(args).contains("--record-args"))
            java.nio.file.Files.write(java.nio.file.Paths.get("fake-game-args.txt"),
                                      String.join("\n", args).getBytes("UTF-8"));
        int exitCode = 0;
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--wait"))
                Thread.sleep(60000);
            if (args[i].equals("--exit") && i + 1 < args.length)
                exitCode = Integer.parseInt(args[i + 1]);
            if (args[i].equals("--say-user") && i + 1 < args.length) {
                System.out.println("Setting user: " + args[i + 1]);
                System.out.println("setting USER: " + args[i + 1]);
            }
        }
        System.out.flush();
        System.exit(exitCode);
    }
}
)";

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

FakeGameJar::FakeGameJar()
{
    const QString javac = QStandardPaths::findExecutable("javac");
    if (javac.isEmpty() || !m_dir.isValid()) {
        m_error = "javac is a build dependency and must be on the search path";
        return;
    }
    const QString binFolder = QFileInfo(javac).canonicalPath();
    m_java = QDir(binFolder).filePath("java");
    const QString sourcePath = m_dir.filePath("src/net/example/FakeGame.java");
    QDir().mkpath(QFileInfo(sourcePath).absolutePath());
    QFile file(sourcePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) < 0) {
        m_error = "cannot write " + sourcePath;
        return;
    }
    file.close();
    const QString classes = m_dir.filePath("classes");
    const QString jar = m_dir.filePath("fake-game.jar");
    m_error = runTool(javac, {"--release", "8", "-Xlint:-options", "-d", classes, sourcePath});
    if (m_error.isEmpty())
        m_error = runTool(QDir(binFolder).filePath("jar"), {"cf", jar, "-C", classes, "."});
    if (m_error.isEmpty())
        m_path = jar;
}
