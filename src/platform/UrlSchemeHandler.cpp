#include "UrlSchemeHandler.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace {
// The value of `key` in `section` of an INI-like freedesktop file; null when absent.
QString desktopFileValue(const QString& path, const QString& section, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            inSection = line == '[' + section + ']';
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// The program of an Exec line, unquoted by the Desktop Entry rules.
QString execProgram(const QString& exec)
{
    if (!exec.startsWith('"'))
        return exec.section(' ', 0, 0);
    QString program;
    for (qsizetype i = 1; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == '"')
            return program;
        if (c == '\\' && i + 1 < exec.size())
            program += exec.at(++i);
        else
            program += c;
    }
    return {};
}

// The desktop entries named as default handlers of the type, from the first association file that names any.
QStringList defaultHandlers(const QString& mimeType)
{
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << folder + "/mimeapps.list";
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        files << folder + "/mimeapps.list";
    for (const QString& file : std::as_const(files)) {
        const QString value = desktopFileValue(file, "Default Applications", mimeType);
        if (!value.isEmpty())
            return value.split(';', Qt::SkipEmptyParts);
    }
    return {};
}
}  // namespace

namespace Platform {
bool isSchemeHandlerRegistered(const QString& scheme, const QString& programPath)
{
    if (scheme.isEmpty() || programPath.isEmpty())
        return false;
    const QStringList handlers = defaultHandlers("x-scheme-handler/" + scheme);
    for (const QString& desktopId : handlers) {
        // Only a plain file name is a desktop id; anything else could point outside the applications folders.
        if (desktopId.contains('/'))
            continue;
        const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
        if (entry.isEmpty())
            continue;
        return execProgram(desktopFileValue(entry, "Desktop Entry", "Exec")) == programPath;
    }
    return false;
}
}  // namespace Platform
