#include "FakePackwizInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
const char* const installerSource = R"(package net.example;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;

public final class FakeInstaller {
    public static void main(String[] args) throws Exception {
        // The whole command line after the java program, "-jar" and the jar's path included.
        String[] all = ProcessHandle.current().info().arguments().orElse(args);
        Files.write(Paths.get("fake-installer-args.txt"), String.join("\n", all).getBytes(StandardCharsets.UTF_8));
        Path scenario = Paths.get("fake-installer-scenario.txt");
        List<String> lines = Files.exists(scenario) ? Files.readAllLines(scenario, StandardCharsets.UTF_8)
                                                    : Arrays.asList();
        for (String line : lines) {
            String[] parts = line.split(" ", 3);
            switch (parts[0]) {
                case "print":
                    System.out.println(line.length() > 6 ? line.substring(6) : "");
                    System.out.flush();
                    break;
                case "write": {
                    Path path = Paths.get(parts[1]);
                    if (path.getParent() != null)
                        Files.createDirectories(path.getParent());
                    Files.write(path, (parts.length > 2 ? parts[2] : "").getBytes(StandardCharsets.UTF_8));
                    break;
                }
                case "delete":
                    Files.deleteIfExists(Paths.get(parts[1]));
                    break;
                case "sleep":
                    Thread.sleep(Long.parseLong(parts[1]));
                    break;
                case "ignoreterm":
                    // The runtime does not end before its shutdown hooks have: this one outlasts the test.
                    Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                        try {
                            Thread.sleep(60000);
                        } catch (InterruptedException e) {
                        }
                    }));
                    break;
                case "exit":
                    System.exit(Integer.parseInt(parts[1]));
                    break;
                default:
                    break;
            }
        }
        System.exit(0);
    }
}
)";

QString runJdkTool(const QString& program, const QStringList& arguments)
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
}  // namespace

FakePackwizInstaller::FakePackwizInstaller()
{
    const QString javac = QStandardPaths::findExecutable("javac");
    if (javac.isEmpty() || !m_dir.isValid()) {
        m_error = "javac is a build dependency and must be on the search path";
        return;
    }
    const QString binFolder = QFileInfo(javac).canonicalPath();
    m_java = QDir(binFolder).filePath("java");
    const QString sourcePath = m_dir.filePath("src/net/example/FakeInstaller.java");
    QDir().mkpath(QFileInfo(sourcePath).absolutePath());
    QFile file(sourcePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(installerSource) < 0) {
        m_error = "cannot write " + sourcePath;
        return;
    }
    file.close();
    const QString classes = m_dir.filePath("classes");
    const QString jar = m_dir.filePath("fake-installer.jar");
    m_error = runJdkTool(javac, {"--release", "11", "-Xlint:-options", "-d", classes, sourcePath});
    if (m_error.isEmpty())
        m_error =
            runJdkTool(QDir(binFolder).filePath("jar"), {"cfe", jar, "net.example.FakeInstaller", "-C", classes, "."});
    if (m_error.isEmpty())
        m_path = jar;
}
