#include "UrlSchemeHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

// A desktop-entry string with its escapes undone.
QString unescaped(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != '\\' || i + 1 == value.size()) {
            out += value.at(i);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                out += '\\';
                out += next;
        }
    }
    return out;
}

// The program of an Exec value, read by the Desktop Entry rules: string escapes first, then quoting.
QString execProgram(const QString& value)
{
    const QString exec = unescaped(value);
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

// The program that the desktop entry named `desktopId` starts; empty when there is no such entry.
QString handlerProgram(const QString& desktopId)
{
    // Only a plain file name is a desktop id; anything else could point outside the applications folders.
    if (desktopId.contains('/'))
        return {};
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    if (entry.isEmpty())
        return {};
    return execProgram(desktopFileValue(entry, "Desktop Entry", "Exec"));
}

// `text` of a MIME associations file with `key` set to `value` in the default applications, every other
// line kept as it was.
QByteArray withDefaultHandler(const QByteArray& text, const QString& key, const QString& value)
{
    const QString section = QStringLiteral("[Default Applications]");
    const QString line = key + '=' + value;
    QStringList lines = QString::fromUtf8(text).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype sectionStart = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        if (trimmed.startsWith('[')) {
            if (sectionStart >= 0)
                break;
            if (trimmed == section)
                sectionStart = i;
            continue;
        }
        const qsizetype equals = trimmed.indexOf('=');
        if (sectionStart >= 0 && equals > 0 && trimmed.left(equals).trimmed() == key) {
            lines[i] = line;
            return (lines.join('\n') + '\n').toUtf8();
        }
    }
    if (sectionStart >= 0) {
        lines.insert(sectionStart + 1, line);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << section << line;
    }
    return (lines.join('\n') + '\n').toUtf8();
}

bool writeWhole(const QString& path, const QByteArray& data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}
}  // namespace

namespace Platform {
bool isSchemeHandlerRegistered(const QString& scheme, const QString& programPath)
{
    if (scheme.isEmpty() || programPath.isEmpty())
        return false;
    for (const QString& desktopId : defaultHandlers("x-scheme-handler/" + scheme)) {
        const QString program = handlerProgram(desktopId);
        if (!program.isEmpty())
            return program == programPath;
    }
    return false;
}

bool hasWorkingSchemeHandler(const QString& scheme)
{
    for (const QString& desktopId : defaultHandlers("x-scheme-handler/" + scheme)) {
        const QString program = handlerProgram(desktopId);
        if (program.isEmpty())
            continue;
        const QString found = QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
        return !found.isEmpty() && QFileInfo(found).isExecutable();
    }
    return false;
}

bool registerSchemeHandler(const QString& scheme, const QString& desktopId, const QByteArray& entryText)
{
    if (scheme.isEmpty() || desktopId.isEmpty() || desktopId.contains('/'))
        return false;
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString associations =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list";
    if (applications.isEmpty() || !writeWhole(applications + '/' + desktopId, entryText))
        return false;
    QFile current(associations);
    QByteArray text;
    if (current.exists()) {
        // An association file that cannot be read is not replaced by one that knows only us.
        if (!current.open(QIODevice::ReadOnly))
            return false;
        text = current.readAll();
        current.close();
    }
    return writeWhole(associations, withDefaultHandler(text, "x-scheme-handler/" + scheme, desktopId + ';'));
}
}  // namespace Platform
