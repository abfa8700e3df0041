#pragma once

#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(javaLogC)

class JavaUtils
{
public:
    // File name of the Java executable inside a runtime's bin folder.
    static const QString javaExecutable;

    // Full path of the probe jar; empty when it is missing.
    static QString getJavaCheckPath();
};

// `value` without the entries of `entriesToRemove` (both lists split at the system's path separator);
// each entry removes at most one equal entry.
QString stripVariableEntries(const QString& variableName, const QString& value, const QString& entriesToRemove);

// The environment every Java child process gets: `raw` without the variables that would change how Java
// starts or what it loads, and without the launcher's own entries in the Qt search paths.
QProcessEnvironment CleanEnviroment(const QProcessEnvironment& raw);
QProcessEnvironment CleanEnviroment();
