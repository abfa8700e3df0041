#include "JavaUtils.h"

#include <QCoreApplication>
#include <QDir>

#include "base/LauncherJars.h"

Q_LOGGING_CATEGORY(javaLogC, "launcher.java")

const QString JavaUtils::javaExecutable = QStringLiteral("java");

QString JavaUtils::getJavaCheckPath()
{
    return LauncherJars::find("JavaCheck.jar", QCoreApplication::applicationDirPath());
}

QString stripVariableEntries(const QString& variableName, const QString& value, const QString& entriesToRemove)
{
    const QChar separator = QDir::listSeparator();
    QStringList entries = value.split(separator);
    for (const QString& entry : entriesToRemove.split(separator)) {
        if (!entries.removeOne(entry))
            qCWarning(javaLogC) << "Entry" << entry << "could not be stripped from variable" << variableName;
    }
    return entries.join(separator);
}

QProcessEnvironment CleanEnviroment(const QProcessEnvironment& raw)
{
    static const QStringList ignored = {"JAVA_ARGS", "CLASSPATH",     "CONFIGPATH",   "JAVA_HOME",
                                        "JRE_HOME",  "_JAVA_OPTIONS", "JAVA_OPTIONS", "JAVA_TOOL_OPTIONS"};
    static const QStringList stripped = {"QT_PLUGIN_PATH", "QT_FONTPATH"};

    // Names only: values may hold tokens and passwords.
    QProcessEnvironment env;
    for (const QString& name : raw.keys()) {
        const QString value = raw.value(name);
        if (ignored.contains(name) || name.startsWith("LAUNCHER_")) {
            qCDebug(javaLogC) << "Env: ignoring" << name;
            continue;
        }
        if (stripped.contains(name)) {
            const QString newValue = stripVariableEntries(name, value, raw.value("LAUNCHER_" + name));
            qCDebug(javaLogC) << "Env: stripped" << name;
            env.insert(name, newValue);
            continue;
        }
        env.insert(name, value);
    }
    return env;
}

QProcessEnvironment CleanEnviroment()
{
    return CleanEnviroment(QProcessEnvironment::systemEnvironment());
}
