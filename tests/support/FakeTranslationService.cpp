/*
 * Builds a translation index and its compiled files in memory and publishes them as routes on a
 * shared loopback server. Adding a language changes only the entries held here, and the index
 * reaches clients when it is published. The helpers at the end run the external tools lrelease and
 * msgfmt, and block until these finish or 30 seconds pass.
 */
#include "FakeTranslationService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Paths are joined by plain concatenation, so "/i18n" is stored as "/i18n/". The server is held by
// reference and must outlive this object.
FakeTranslationService::FakeTranslationService(LoopbackHttpServer& server, const QString& basePath)
    : m_server(server), m_basePath(basePath.endsWith('/') ? basePath : basePath + '/')
{}

QString FakeTranslationService::baseUrl() const
{
    return m_server.url(m_basePath).toString();
}

void FakeTranslationService::addLanguage(const QString& key,
                                         const QByteArray& body,
                                         int translated,
                                         int fuzzy,
                                         int untranslated,
                                         const QString& file,
                                         const QByteArray& indexedBody)
{
    const QString path = file.isEmpty() ? key + "/ovx_" + key + ".qm" : file;
    // Null, not empty, means "not given": an empty but non-null array puts size 0 in the index
    // while `body` is still served. A different `indexedBody` thus gives a download that does not
    // match its index entry.
    const QByteArray described = indexedBody.isNull() ? body : indexedBody;
    QJsonObject entry;
    entry["translated"] = translated;
    entry["fuzzy"] = fuzzy;
    entry["untranslated"] = untranslated;
    entry["file"] = path;
    entry["sha1"] = QString::fromLatin1(QCryptographicHash::hash(described, QCryptographicHash::Sha1).toHex());
    entry["size"] = described.size();
    // Adding the same key again replaces its entry.
    m_languages[key] = entry;
    m_server.route("GET", m_basePath + path, LoopbackHttpServer::Response::ok(body));
}

void FakeTranslationService::addRawLanguage(const QString& key, const QJsonObject& entry)
{
    // No route is added here, so the entry may name a file that this call does not serve.
    m_languages[key] = entry;
}

QByteArray FakeTranslationService::indexJson(const QString& fileType, int version) const
{
    QJsonObject root;
    root["file_type"] = fileType;
    root["version"] = version;
    root["languages"] = m_languages;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void FakeTranslationService::publishIndex(const QString& fileType, int version)
{
    // The index is turned into bytes now, so languages added later need another call to show up.
    m_server.route("GET", m_basePath + "index_v2.json", LoopbackHttpServer::Response::ok(indexJson(fileType, version)));
}

QStringList FakeTranslationService::requestedPaths() const
{
    QStringList paths;
    // The list covers the whole server, including requests outside the base path.
    for (const LoopbackHttpServer::Request& request : m_server.requests())
        paths << request.path;
    return paths;
}

namespace TranslationFiles {
QByteArray compiledQm(const QList<Message>& messages)
{
    // Declared before the files in it, so it is destroyed after them, and the folder goes away on
    // every return.
    QTemporaryDir dir;
    QByteArray ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n";
    // The .ts format nests messages in their context, so they are grouped first. Contexts come out
    // sorted by name, while messages keep their given order within each.
    QMap<QString, QList<Message>> byContext;
    for (const Message& message : messages)
        byContext[message.context].append(message);
    for (auto it = byContext.cbegin(); it != byContext.cend(); ++it) {
        ts += "<context>\n<name>" + it.key().toHtmlEscaped().toUtf8() + "</name>\n";
        for (const Message& message : it.value()) {
            ts += "<message>\n<source>" + message.source.toHtmlEscaped().toUtf8() + "</source>\n<translation>" +
                  message.translation.toHtmlEscaped().toUtf8() + "</translation>\n</message>\n";
        }
        ts += "</context>\n";
    }
    ts += "</TS>\n";
    QFile tsFile(dir.filePath("fixture.ts"));
    if (!tsFile.open(QIODevice::WriteOnly))
        return {};
    tsFile.write(ts);
    // Closing flushes the buffered text to disk before lrelease opens the file by name.
    tsFile.close();

    QProcess lrelease;
    lrelease.start(QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lrelease",
                   {"-silent", tsFile.fileName(), "-qm", dir.filePath("fixture.qm")});
    // The wait also fails when the program could not be started, so a missing tool ends here too.
    if (!lrelease.waitForFinished(30000) || lrelease.exitCode() != 0) {
        qWarning() << "lrelease failed:" << lrelease.errorString() << lrelease.readAllStandardError();
        return {};
    }
    QFile qm(dir.filePath("fixture.qm"));
    // The bytes are read into memory before the temporary folder is removed.
    return qm.open(QIODevice::ReadOnly) ? qm.readAll() : QByteArray();
}

QString gettextCheck(const QString& poPath)
{
    QProcess msgfmt;
    // Only the diagnostics matter, so the compiled catalogue goes to the null device.
    msgfmt.start("msgfmt", {"-c", "-o", QProcess::nullDevice(), poPath});
    if (!msgfmt.waitForFinished(30000))
        return "msgfmt did not run: " + msgfmt.errorString();
    // Warnings count too: a fixture should be a file the translators' own tools take without a word.
    const QString complaint = QString::fromUtf8(msgfmt.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is tested first. A
    // failure without output gets a text of its own, since an empty result means the file passed.
    if (msgfmt.exitStatus() != QProcess::NormalExit || msgfmt.exitCode() != 0)
        return complaint.isEmpty() ? QString("msgfmt failed") : complaint;
    // Exit code 0 can still come with warnings, and these are returned as a complaint.
    return complaint;
}
}  // namespace TranslationFiles
