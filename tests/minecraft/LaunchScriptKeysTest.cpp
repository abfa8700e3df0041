/*
 * Checks that the launch script's keys agree in three places: the key table, the writer's output
 * and the Java reader's source text. The first test compares the keys found in that source with
 * the table in both directions; the second writes scripts with every value filled and compares the
 * keys of their lines with the whole table. No Java runs here.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "TestRegistry.h"
#include "minecraft/LaunchScriptWriter.h"

namespace {
// The keys the entry point's reader takes a value from, read from its source.
QSet<QString> keysTheReaderTakes()
{
    QFile source(QStringLiteral(QUILL_SOURCE_DIR "/java/org/tavrolauncher/LaunchScript.java"));
    // An unreadable source gives an empty set, which the caller's isEmpty check turns into a
    // failure rather than a match.
    if (!source.open(QIODevice::ReadOnly))
        return {};
    // Takes the quoted word out of each comparison: the text key.equals("abc") gives abc. A key
    // the reader compares in any other form is not found here.
    static const QRegularExpression keyTest(QStringLiteral("\\bkey\\.equals\\(\"([^\"]+)\"\\)"));
    QSet<QString> keys;
    const QString text = QString::fromUtf8(source.readAll());
    for (auto it = keyTest.globalMatch(text); it.hasNext();)
        keys.insert(it.next().captured(1));
    return keys;
}

QSet<QString> tableKeys(bool readByGame)
{
    QSet<QString> keys;
    for (const LaunchScriptWriter::KeyRow& row : LaunchScriptWriter::keys()) {
        if (row.readByGame == readByGame)
            keys.insert(QString::fromLatin1(row.name));
    }
    return keys;
}

QSet<QString> keysOfLines(const QString& script)
{
    QSet<QString> keys;
    // The key is all that comes before the first space: a line "abc d e" gives abc. Repeated keys
    // fall together in the set.
    for (const QString& line : script.split('\n', Qt::SkipEmptyParts))
        keys.insert(line.section(' ', 0, 0));
    return keys;
}

AuthSession::Ptr session()
{
    auto session = std::make_shared<AuthSession>();
    session->player_name = "Alex";
    session->session = "token:0:id";
    return session;
}

LaunchScriptValues everyValue(MinecraftTarget::Ptr target)
{
    LaunchScriptValues values;
    values.mainClass = "net.example.Main";
    values.appletClass = "net.example.Applet";
    values.target = std::move(target);
    values.gameArguments = {"--demo"};
    values.windowTitle = "Game";
    values.windowParams = "854x480";
    values.instanceName = "Game";
    values.session = session();
    values.traits = {"texturepacks"};
    values.onlineFixes = true;
    values.launcher = "standard";
    return values;
}
}  // namespace

// The keys the launcher writes into the launch script against those the Java entry point reads.
class LaunchScriptKeysTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tableMatchesTheReader()
    {
        // Both directions are needed: a key missing from the table and a key the reader ignores
        // are different errors. Rows not marked as read by the game must be absent from the
        // reader.
        const QSet<QString> read = keysTheReaderTakes();
        QVERIFY2(!read.isEmpty(), "the reader's source names no key");
        const QSet<QString> forTheGame = tableKeys(true);
        for (const QString& key : read)
            QVERIFY2(forTheGame.contains(key), qPrintable("read but never written for the game: " + key));
        for (const QString& key : forTheGame)
            QVERIFY2(read.contains(key), qPrintable("written for the game but not read: " + key));
        for (const QString& key : tableKeys(false))
            QVERIFY2(!read.contains(key), qPrintable("read but marked as skipped: " + key));
    }

    void writerWritesEveryKeyOfTheTableAndNoOther()
    {
        // One target names a server, the other a world. Neither script has to hold every key
        // alone, so the keys of both are united before the comparison.
        auto server = std::make_shared<MinecraftTarget>();
        server->address = "h";
        server->port = 25565;
        auto world = std::make_shared<MinecraftTarget>();
        world->world = "New World";
        QSet<QString> written;
        for (const MinecraftTarget::Ptr& target : {server, world}) {
            const LaunchScript script = LaunchScriptWriter::write(everyValue(target));
            QVERIFY2(script.isValid(), qPrintable(script.error()));
            written += keysOfLines(script.text());
        }
        QCOMPARE(written, tableKeys(true) + tableKeys(false));
    }
};

QUILL_TEST(LaunchScriptKeysTest)
#include "LaunchScriptKeysTest.moc"
