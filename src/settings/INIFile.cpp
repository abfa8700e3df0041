#include "INIFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "filesystem/FileIO.h"
#include "platform/ProcessFacts.h"
#include "platform/UserRuntimeFolder.h"
#include "settings/INIReader.h"
#include "settings/INIWriter.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"

namespace {
const QString iniScratchPrefix = QStringLiteral("quillmere-ini-");
// A scratch file lived for the milliseconds of one save; an unmarked one this old was left behind.
constexpr qint64 unmarkedScratchMaxAgeSecs = 10 * 60;

// Older versions composed the text in scratch copies; those and what QSettings made beside them (its lock and
// save files) share the owner's prefix.
bool isStaleScratch(const QFileInfo& file)
{
    static const QRegularExpression marked("^" + QRegularExpression::escape(iniScratchPrefix) + "(\\d+)-");
    const QRegularExpressionMatch match = marked.match(file.fileName());
    if (match.hasMatch())
        return !Platform::processIsRunning(match.captured(1).toLongLong());
    return file.lastModified().secsTo(QDateTime::currentDateTime()) > unmarkedScratchMaxAgeSecs;
}

const QString iniConfigVersionKey = QStringLiteral("ConfigVersion");
const QString iniCurrentConfigVersion = QStringLiteral("1.3");

QString iniUnescape(const QString& orig)
{
    QString out;
    out.reserve(orig.size());
    for (qsizetype i = 0; i < orig.size(); ++i) {
        const QChar c = orig.at(i);
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == orig.size())
            break;
        const QChar next = orig.at(i);
        if (next == 't')
            out += '\t';
        else if (next == 'n')
            out += '\n';
        else
            out += next;
    }
    return out;
}

QString iniUnquote(const QString& str)
{
    const bool hasSpecial = str.contains(';') || str.contains('=') || str.contains(',');
    if (!str.isEmpty() && hasSpecial && str.startsWith('"') && str.endsWith('"'))
        return str.mid(1, str.size() - 2);
    return str;
}

// A number sign starts a comment unless a backslash stands right before it.
qsizetype iniCommentStart(const QString& line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == '#' && (i == 0 || line.at(i - 1) != '\\'))
            return i;
    }
    return -1;
}

// Qt's writer would drop the line on the next save; better to say so when it is read.
void warnOfKeylessLine(const QString& fileName)
{
    qWarning() << "Skipping a line without a key in INI file" << fileName;
}

QMap<QString, QVariant> parseOldFileFormat(const QByteArray& data, const QString& fileName)
{
    QMap<QString, QVariant> out;
    const QStringList lines = QString::fromUtf8(data).split('\n');
    for (QString line : lines) {
        if (const qsizetype comment = iniCommentStart(line); comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty()) {
            warnOfKeylessLine(fileName);
            continue;
        }
        const QString value = line.mid(eq + 1).trimmed();
        out.insert(key, iniUnquote(iniUnescape(value)));
    }
    return out;
}

bool isOtherByteArrayKey(const QString& key)
{
    static const QStringList otherByteArrays = {
        "MainWindowState",    "MainWindowGeometry",     "ConsoleWindowState",  "ConsoleWindowGeometry",
        "PagedGeometry",      "NewInstanceGeometry",    "ModDownloadGeometry", "RPDownloadGeometry",
        "TPDownloadGeometry", "ShaderDownloadGeometry",
    };
    return otherByteArrays.contains(key);
}

// Older versions stored raw bytes and native lists; the current one keeps them as text.
QVariant migrateQByteArrayToBase64(const QString& key, const QVariant& value)
{
    if (key.startsWith("WideBarVisibility_") || (key.startsWith("UI/") && key.endsWith("_Page/Columns")))
        return QString::fromLatin1(value.toByteArray().toBase64());
    if (isOtherByteArrayKey(key))
        return QString::fromUtf8(value.toByteArray());
    if (key == "linkedInstances")
        return Json::fromStringList(value.toStringList());
    if (key == "Env")
        return Json::fromMap(value.toMap());
    return value;
}
}  // namespace

QByteArray INIFile::fileContent()
{
    if (!contains(iniConfigVersionKey))
        insert(iniConfigVersionKey, iniCurrentConfigVersion);
    // A key that is read apart from its normal form ("/a" beside "a"), as Qt reads it, is reached by no lookup:
    // one of "a" finds "a" alone. Written, it would land on "a" and change what "a" reads, so it is left out.
    const auto isPlain = [](const QString& key) { return INIReader::normalizedKey(key) == key; };
    if (std::all_of(keyBegin(), keyEnd(), isPlain))
        return INIWriter::write(*this);
    QVariantMap plain;
    for (auto it = cbegin(); it != cend(); ++it)
        if (isPlain(it.key()))
            plain.insert(plain.cend(), it.key(), it.value());
    return INIWriter::write(plain);
}

bool INIFile::saveFile(const QString& fileName)
{
    MainThreadCheck::warnIfMain("writing a settings file");
    const QByteArray content = fileContent();
    try {
        FS::write(fileName, content);
    } catch (const FS::FileSystemException&) {
        qCritical() << "An access error occurred while saving INI file" << fileName << "(is the file read-only?)";
        return false;
    }
    return true;
}

bool INIFile::loadFile(const QString& fileName, FailureLog failureLog)
{
    MainThreadCheck::warnIfMain("reading a settings file");
    QByteArray data;
    try {
        data = FS::readAtMost(fileName, maxFileSize);
    } catch (const FS::FileSystemException& e) {
        if (failureLog == FailureLog::Written && QFileInfo::exists(fileName))
            qCritical().noquote() << "An access error occurred while loading INI file" << fileName << "-" << e.cause();
        return false;
    }
    return loadData(data, fileName, failureLog);
}

bool INIFile::loadFile(const QByteArray& data)
{
    return loadData(data, {}, FailureLog::Written);
}

bool INIFile::loadData(const QByteArray& data, const QString& fileName, FailureLog failureLog)
{
    // Parsed in memory: QSettings would need the text in a file of its own, and it caches files by name.
    const std::optional<QVariantMap> parsed = INIReader::read(data);
    if (!parsed) {
        if (failureLog == FailureLog::Written)
            qCritical() << "A format error occurred while loading INI file"
                        << (fileName.isEmpty() ? QStringLiteral("(text in memory)") : fileName)
                        << "(is the file malformed or corrupted?)";
        return false;
    }

    const QVariant version = parsed->value(iniConfigVersionKey);
    if (!version.isValid()) {
        const QMap<QString, QVariant> old = parseOldFileFormat(data, fileName);
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            insert(it.key(), migrateQByteArrayToBase64(it.key(), it.value()));
        insert(iniConfigVersionKey, iniCurrentConfigVersion);
        return true;
    }

    const QString versionText = version.toString();
    const bool migrate = versionText == "1.1" || versionText == "1.2";
    for (auto it = parsed->cbegin(); it != parsed->cend(); ++it) {
        if (it.key().isEmpty()) {
            warnOfKeylessLine(fileName);
            continue;
        }
        QVariant value = it.value();
        if (migrate)
            value = migrateQByteArrayToBase64(it.key(), value);
        if (versionText == "1.1") {
            const QString text = value.toString();
            if (const QString unquoted = iniUnquote(text); unquoted != text)
                value = unquoted;
        }
        insert(it.key(), value);
    }
    if (migrate)
        insert(iniConfigVersionKey, iniCurrentConfigVersion);
    return true;
}

QVariant INIFile::get(const QString& key, QVariant def) const
{
    return value(key, def);
}

void INIFile::set(const QString& key, QVariant val)
{
    insert(key, std::move(val));
}

int INIFile::removeStaleScratchFiles()
{
    int removed = 0;
    // The temporary folder is where older versions put them.
    for (const QString& folder : {Platform::userRuntimeFolder(), QDir::tempPath()}) {
        if (folder.isEmpty())
            continue;
        const QFileInfoList found =
            QDir(folder).entryInfoList({iniScratchPrefix + "*"}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& file : found) {
            if (isStaleScratch(file) && QFile::remove(file.absoluteFilePath()))
                ++removed;
        }
    }
    if (removed > 0)
        qDebug() << "Removed" << removed << "settings scratch files left by launchers that were killed";
    return removed;
}
