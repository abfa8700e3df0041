#pragma once

#include <QString>
#include <QTemporaryDir>

// A jar built with the JDK at test time from one Java source, in a folder of its own that goes with it;
// every tool run is bounded. `error()` says what failed.
class JdkJar
{
public:
    struct Source
    {
        // The fully qualified name of the source's one class.
        QString className;
        const char* text = nullptr;
        // The Java release the class is compiled for.
        QString release;
        QString jarName;
        // Whether the jar's manifest names the class as its entry point, for `java -jar`.
        bool entryPoint = false;
    };

    explicit JdkJar(const Source& source);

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
