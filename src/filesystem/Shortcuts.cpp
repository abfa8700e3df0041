/*
 * Builds the text of a desktop entry and writes it as an executable file. A command line passes
 * through two layers: quoteExecArg protects each argument for the Exec syntax, then
 * desktopEntryString escapes the joined line as a value of the file. createShortcut checks paths
 * and texts before it writes, so a rejected input leaves no entry behind. quoteArgs stands apart,
 * with quoting rules chosen by its caller.
 */
#include "Shortcuts.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <optional>

#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"

namespace FS {
namespace {
// Characters that force an Exec argument into double quotes.
const QString g_execReservedChars = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

QString quoteExecArg(const QString& arg)
{
    QString escaped;
    // An empty argument must become a pair of quotes, or it would vanish between two spaces.
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg) {
        if (g_execReservedChars.contains(c))
            needsQuotes = true;
        // These four are also in the reserved set, so a backslash added here always ends up inside
        // quotes. For example, a b$ becomes "a b\$", and desktopEntryString later doubles that
        // backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            escaped += '\\';
        escaped += c;
        // A lone percent sign would start a field code.
        if (c == '%')
            escaped += '%';
    }
    return needsQuotes ? '"' + escaped + '"' : escaped;
}

// Escapes a value as a desktop-entry string; control characters without an escape make it unusable.
std::optional<QString> desktopEntryString(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                    return std::nullopt;
                out += c;
        }
    }
    // A leading space would be taken for padding around the '='.
    if (out.startsWith(' '))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

bool tooLongForPath(const QString& path)
{
    // PATH_MAX counts bytes including the terminating null, so a path of exactly that size is
    // already too long. The encoded form is measured because one character may take several bytes.
    return QFile::encodeName(path).size() >= PATH_MAX;
}
}  // namespace

QString quoteArgs(const QStringList& args, const QString& wrap, const QString& escape, bool omitWrapping)
{
    QString result;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        arg.replace(wrap, escape);
        // Looks at the text after the replacement: with a double quote as wrap and \" as escape,
        // a"b has become a\"b, still holds the wrap and is wrapped.
        if (omitWrapping && !arg.contains(' ') && !arg.contains('\t') && !arg.contains(wrap))
            result += arg;
        else
            result += wrap + arg + wrap;
        if (i + 1 < args.size())
            result += ' ';
    }
    return result;
}

QString desktopEntryExec(const QString& program, const QStringList& args)
{
    QStringList quoted{quoteExecArg(program)};
    for (const QString& arg : args)
        quoted << quoteExecArg(arg);
    // The program alone yields at least a pair of quotes, so an empty result can only mean a
    // control character that has no escape.
    return desktopEntryString(quoted.join(' ')).value_or(QString());
}

QString createShortcut(QString destination, QString target, const QStringList& args, QString name, QString icon)
{
    if (destination.isEmpty())
        destination = PathCombine(getDesktopDir(), RemoveInvalidFilenameChars(name, '-'));
    if (!ensureFilePathExists(destination)) {
        qWarning() << "Destination path can't be created!";
        return {};
    }
    const QFileInfo targetInfo(target);
    if (!targetInfo.exists()) {
        qWarning() << "Target file does not exist!";
        return {};
    }
    target = targetInfo.absoluteFilePath();

    if (tooLongForPath(target)) {
        qWarning() << "Target file path is too long!";
        return {};
    }
    if (tooLongForPath(icon)) {
        qWarning() << "Icon path is too long!";
        return {};
    }
    // Appended before the length check so that the suffix counts too, and always added, even to a
    // name that already has an extension.
    destination += ".desktop";
    if (tooLongForPath(destination)) {
        qWarning() << "Destination path is too long!";
        return {};
    }

    const auto nameValue = desktopEntryString(name);
    const auto iconValue = desktopEntryString(icon);
    const auto workingDirValue = desktopEntryString(targetInfo.absolutePath());
    const QString exec = desktopEntryExec(target, args);
    // An empty icon is still a valid value here; it only leaves out the Icon line below.
    if (!nameValue || !iconValue || !workingDirValue || exec.isEmpty()) {
        qWarning() << "Shortcut texts hold control characters!";
        return {};
    }

    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    // Line breaks in the values are escaped by now, so a name holding one cannot start a further
    // key in the entry.
    entry += "Name=" + *nameValue + '\n';
    entry += "Exec=" + exec + '\n';
    entry += "Path=" + *workingDirValue + '\n';
    if (!icon.isEmpty())
        entry += "Icon=" + *iconValue + '\n';
    entry += QStringLiteral("Terminal=false\n");

    try {
        write(destination, entry.toUtf8());
    } catch (const FileSystemException&) {
        return {};
    }
    // File managers start a desktop entry on the desktop only when it is marked executable.
    QFile::setPermissions(destination, QFile::permissions(destination) | QFile::ExeOwner | QFile::ExeUser);
    return destination;
}
}  // namespace FS
