/*
 * Writes JSON through the file helpers, reads it back, and checks that a file that cannot be
 * opened and one that cannot be parsed throw different exception types.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/JsonFile.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"

class JsonFileTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private slots:
    void fileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sub/data.json");
        // The folder "sub" does not exist yet; write creates it. The line break checked next shows
        // that the output is indented.
        Json::write(QJsonObject{{"k", "v"}}, path);
        QVERIFY(FS::read(path).contains('\n'));
        QCOMPARE(Json::requireObject(Json::requireDocument(path)).value("k").toString(), QString("v"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Exception: \"Unable to open"));
        QVERIFY_THROWS_EXCEPTION(FS::FileSystemException, Json::requireDocument(dir.filePath("none.json")));
    }

    void unparsableFileNamesWhatWasRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.json");
        FS::write(path, "{ not json");
        QVERIFY_THROWS_EXCEPTION(Json::JsonException, Json::requireDocument(path, "Pack file"));
        try {
            // Parses again because the macro above checks only the type and does not hand over the
            // exception. The label passed in must open the cause, so the user learns which file
            // was bad.
            Json::requireDocument(path, "Pack file");
        } catch (const Json::JsonException& e) {
            QVERIFY(e.cause().startsWith("Pack file: Error parsing JSON"));
        }
    }
};

QUILL_TEST(JsonFileTest)
#include "JsonFileTest.moc"
