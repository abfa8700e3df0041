/*
 * Covers two guards on launch text. createCensorFilterFromSession turns a session into a map from
 * secret to placeholder, which censorSecrets applies to text. LaunchScript collects key and value
 * lines, and one value with a control character makes the whole script invalid and its text empty.
 */
#include <QTest>

#include "TestRegistry.h"
#include "launch/CensorFilter.h"
#include "launch/LaunchScript.h"

namespace {
// The player name is filled in too, yet no expected list contains it: it is not treated as a
// secret.
AuthSession::Ptr sessionOf(const QString& session, const QString& token, const QString& uuid)
{
    auto result = std::make_shared<AuthSession>();
    result->session = session;
    result->access_token = token;
    result->uuid = uuid;
    result->player_name = "Alex";
    return result;
}
}  // namespace

// What hides a session's secrets, and the writer that keeps outside values from adding script lines.
class CensorFilterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filterHoldsOnlyRealSecrets_data()
    {
        QTest::addColumn<AuthSession::Ptr>("session");
        QTest::addColumn<QStringList>("secrets");
        QTest::newRow("no session") << AuthSession::Ptr() << QStringList{};
        // The secrets are expected in ascending order, as keys() returns them, and not in the
        // order of the session's fields.
        QTest::newRow("signed in") << sessionOf("token:tok:id", "tok", "id")
                                   << QStringList{"id", "tok", "token:tok:id"};
        // "-" and "0" stand for missing values. Censoring them would replace each dash and zero in
        // the log.
        QTest::newRow("offline placeholders") << sessionOf("-", "0", "id") << QStringList{"id"};
        QTest::newRow("blank values") << sessionOf(" ", "", "\t") << QStringList{};
    }
    void filterHoldsOnlyRealSecrets()
    {
        QFETCH(AuthSession::Ptr, session);
        QFETCH(QStringList, secrets);
        QCOMPARE(createCensorFilterFromSession(session).keys(), secrets);
    }

    void censoredTextKeepsNoPartOfASecret()
    {
        // The session text contains both the token and the profile id, so the longest match has to
        // win. Replacing the short ones first would leave "token:<ACCESS TOKEN>:<PROFILE ID>".
        const auto session = sessionOf("token:eyJsecret:0123abcd", "eyJsecret", "0123abcd");
        const QString shown = censorSecrets("sessionId token:eyJsecret:0123abcd\nparam eyJsecret\nparam 0123abcd\n",
                                            createCensorFilterFromSession(session));
        QCOMPARE(shown, QString("sessionId <SESSION ID>\nparam <ACCESS TOKEN>\nparam <PROFILE ID>\n"));
    }

    void scriptRefusesControlCharacters_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("described");
        QTest::newRow("line feed") << "userName"
                                   << "Alex\nlaunch"
                                   << "player name";
        QTest::newRow("carriage return") << "serverAddress"
                                         << "h\rabort"
                                         << "server address";
        // Appended as a QChar because a NUL inside a C string literal would end the text there.
        QTest::newRow("NUL") << "param" << QString("a") + QChar(0) << "game argument";
        QTest::newRow("escape") << "instanceName"
                                << "\x1b[31mred"
                                << "instance name";
        // U+0085 lies above ASCII, so a test for characters below 0x20 would miss it.
        QTest::newRow("C1 next line") << "worldName" << QString("w") + QChar(0x85) << "world name";
    }
    void scriptRefusesControlCharacters()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, described);
        LaunchScript script;
        script.addLine("mainClass", "net.example.Main");
        // The bad line sits between two good ones: neither the line before it may remain in the
        // text, nor may the one after it make the script valid again.
        script.addLine(key, value);
        script.addLine("launcher", "standard");
        QVERIFY(!script.isValid());
        QVERIFY(script.text().isEmpty());
        QVERIFY2(script.error().contains(described), qPrintable(script.error()));
        // The error names the field but must not repeat the value, which would carry its control
        // characters into wherever the error is shown.
        QVERIFY(!script.error().contains(value));
    }

    void scriptWritesValuesUnquoted()
    {
        LaunchScript script;
        // A line is the key, one space and the rest up to the line feed, so quotes, colons and
        // spaces need no escaping.
        script.addLine("windowTitle", "Quillmere Launcher: My \"Game\"");
        script.addLine("param", "--server");
        QVERIFY(script.isValid());
        QCOMPARE(script.text(), QString("windowTitle Quillmere Launcher: My \"Game\"\nparam --server\n"));
    }
};

QUILL_TEST(CensorFilterTest)
#include "CensorFilterTest.moc"
