#pragma once

#include <QString>
#include <QTemporaryDir>

// A tiny game built with the JDK at test time: with "--stamp" its main class net.example.FakeGame first writes
// the wall-clock time in ms to "fake-game-stamp.txt" in its working folder; it prints one line
// "FAKE GAME " + its arguments joined by "|" and, after "--say-user NAME", two lines naming that player;
// with "--record-args" it writes its arguments, one a line, to "fake-game-args.txt" in its working folder;
// then it exits with the code after "--exit" (0 without one), or first sleeps for a minute at "--wait".
class FakeGameJar
{
public:
    static constexpr const char* mainClass = "net.example.FakeGame";

    // Compiles and packs the jar; every tool run is bounded. `error()` says what failed.
    FakeGameJar();

    bool isValid() const { return !m_path.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    // The java program beside the javac that built the jar.
    QString java() const { return m_java; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_java;
    QString m_error;
};
