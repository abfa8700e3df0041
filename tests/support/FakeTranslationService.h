#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include "LoopbackHttpServer.h"

// A stand-in for the translation service on a loopback server: it serves index_v2.json, built from the
// languages the test adds, and each language's compiled file below its base path.
//
//   LoopbackHttpServer server; QVERIFY(server.start());
//   FakeTranslationService service(server);
//   service.addLanguage("de", TranslationFiles::compiledQm({{"MainWindow", "Add", "Hinzufügen"}}));
//   service.publishIndex();
//   ... model over service.baseUrl() ...
//   service.requestedPaths();
class FakeTranslationService final
{
public:
    explicit FakeTranslationService(LoopbackHttpServer& server, const QString& basePath = "/i18n/");

    // Ends with a slash.
    QString baseUrl() const;
    QString basePath() const { return m_basePath; }

    // Adds the language to the index (file "<key>/ovx_<key>.qm" unless given) and serves `body` there. The
    // index states the SHA-1 and size of `indexedBody` when given, else of `body`.
    void addLanguage(const QString& key,
                     const QByteArray& body,
                     int translated = 10,
                     int fuzzy = 0,
                     int untranslated = 0,
                     const QString& file = QString(),
                     const QByteArray& indexedBody = QByteArray());
    // A language entry written as it stands.
    void addRawLanguage(const QString& key, const QJsonObject& entry);
    // Serves the index of the languages added so far.
    void publishIndex(const QString& fileType = "OVX-TRANSLATION-INDEX", int version = 2);
    QByteArray indexJson(const QString& fileType = "OVX-TRANSLATION-INDEX", int version = 2) const;

    // Paths of every request the server saw, in order.
    QStringList requestedPaths() const;

private:
    LoopbackHttpServer& m_server;
    QString m_basePath;
    QJsonObject m_languages;
};

// Translation files for fixtures: compiled files made with the translation tools from a .ts file written
// here, and the gettext check of .po files.
namespace TranslationFiles {
struct Message
{
    QString context;
    QString source;
    QString translation;
};

// The .qm bytes lrelease makes of these messages; empty (and a failed check) when lrelease is missing.
QByteArray compiledQm(const QList<Message>& messages);
// Runs "msgfmt -c" on the file; the tool's complaint, or empty when the file passes.
QString gettextCheck(const QString& poPath);
}  // namespace TranslationFiles
