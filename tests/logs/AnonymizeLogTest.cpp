/*
 * Checks that anonymizeLog masks user names in home paths, session ids and tokens directly in the
 * string it is given, and leaves similar text alone. A second test watches when the call reports
 * itself as long work on the GUI thread. For that it installs its own reporter in MainThreadCheck,
 * which collects the reports in a global list, and puts the earlier reporter back afterwards.
 */
#include <QScopeGuard>
#include <QTest>
#include <future>

#include "TestRegistry.h"
#include "logs/AnonymizeLog.h"
#include "util/MainThreadCheck.h"

namespace {
// Shared by all rows of the test, which therefore clears it before each masking.
QStringList g_reported;
void recordReport(const char* work)
{
    g_reported.append(QString::fromLatin1(work));
}
}  // namespace

class AnonymizeLogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void masks_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("masked");
        QTest::newRow("windows path") << R"(C:\Users\Alice\AppData\x.log)"
                                      << R"(C:\Users\********\AppData\x.log)";
        QTest::newRow("windows path in lower case") << R"(c:\users\alice\)"
                                                    << R"(C:\Users\********\)";
        QTest::newRow("windows user without separator") << R"(C:\Users\Alice)"
                                                        << R"(C:\Users\********)";
        // Without a separator after the name, the closing parenthesis ends it and must stay in the
        // text.
        QTest::newRow("windows user without separator, in parentheses") << R"((C:\Users\Alice) x)"
                                                                        << R"((C:\Users\********) x)";
        // A blank belongs to the name when a separator follows later on the line. Stopping at the
        // blank would leave Smith readable.
        QTest::newRow("windows user with a blank") << R"(C:\Users\John Smith\x)"
                                                   << R"(C:\Users\********\x)";
        // The name must not run over the line end. Otherwise the slash in the second line would
        // count as its end, and the line feed and C: would be masked as well.
        QTest::newRow("windows user at the end of a line") << "C:/Users/Bob\nC:/tmp/"
                                                           << "C:/Users/********\nC:/tmp/";
        QTest::newRow("windows path with slashes") << "C:/Users/Bob/.minecraft"
                                                   << "C:/Users/********/.minecraft";
        QTest::newRow("linux home") << "/home/bob/.local"
                                    << "/home/********/.local";
        QTest::newRow("mac home") << "/Users/bob/Library"
                                  << "/Users/********/Library";
        // Here /home continues a relative path, so bob is not taken for a user name. A colon in
        // front, as in the next row, does not prevent the masking.
        QTest::newRow("word before home") << "xyz/home/bob/"
                                          << "xyz/home/bob/";
        QTest::newRow("colon before home") << ":/home/bob/"
                                           << ":/home/********/";
        QTest::newRow("session id") << "x (Session ID is token:abc:def) y"
                                    << "x (Session ID is <SESSION_TOKEN>) y";
        // Without the closing parenthesis the end of the id is unknown, and the text stays
        // unchanged.
        QTest::newRow("session id unclosed") << "(Session ID is abc"
                                             << "(Session ID is abc";
        QTest::newRow("refresh token") << R"(new refresh token: "abc.def")"
                                       << R"(new refresh token: "<TOKEN>")";
        // The blanks around the colon must come back as they were, here one before it and two
        // after.
        QTest::newRow("device code") << R"("device_code" :  "XYZ")"
                                     << R"("device_code" :  "<DEVICE_CODE>")";
        QTest::newRow("device code with one space") << R"("device_code" : "XYZ")"
                                                    << R"("device_code" : "XYZ")";
        QTest::newRow("linux home at the end") << "/home/bob"
                                               << "/home/********";
        QTest::newRow("linux home before a blank") << "user.home=/home/bob loaded"
                                                   << "user.home=/home/******** loaded";
        QTest::newRow("linux home in quotes") << R"(dir "/home/bob", done)"
                                              << R"(dir "/home/********", done)";
        QTest::newRow("linux home ends its line") << "/home/bob\n/tmp/x/"
                                                  << "/home/********\n/tmp/x/";
        QTest::newRow("mac home in capitals") << "/USERS/Bob"
                                              << "/Users/********";
        // Folders above home are allowed when the path starts at the root. The row with
        // src/var/home/bob/ is the counterpart: that path starts with a word, so it is kept.
        QTest::newRow("home below another folder") << "/var/home/bob/x"
                                                   << "/var/home/********/x";
        QTest::newRow("home inside a home") << "/home/alice/backup/home/bob/x"
                                            << "/home/********/backup/home/********/x";
        // The slash after alice both ends the first name and starts the second /home. If the first
        // match used it up, bob would stay readable.
        QTest::newRow("home right inside a home") << "/home/alice/home/bob"
                                                  << "/home/********/home/********";
        QTest::newRow("windows home through a linux mount") << "/mnt/c/Users/Alice/x"
                                                            << "/mnt/c/Users/********/x";
        QTest::newRow("file address") << "file:///home/bob/x"
                                      << "file:///home/********/x";
        QTest::newRow("relative path below a word") << "see src/var/home/bob/ and /opt/a"
                                                    << "see src/var/home/bob/ and /opt/a";
        // An empty name is not masked, neither before a second slash nor at the end of the text.
        QTest::newRow("home without a name") << "/home//x /home/"
                                             << "/home//x /home/";
        QTest::newRow("every occurrence") << "/home/a/x /home/b/y"
                                          << "/home/********/x /home/********/y";
        QTest::newRow("empty") << ""
                               << "";
    }
    void masks()
    {
        QFETCH(QString, log);
        QFETCH(QString, masked);
        anonymizeLog(log);
        QCOMPARE(log, masked);
    }

    // Masking a long log holds the window: the check names it on the GUI thread, and only there.
    void aLongLogIsMaskedOffTheGuiThread_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("onGuiThread");
        QTest::addColumn<QStringList>("reported");
        // The limit is inclusive: 65536 characters are masked on the GUI thread without a report,
        // and the next row, one character longer, is reported.
        QTest::newRow("short, GUI thread") << 64 * 1024 << true << QStringList();
        QTest::newRow("long, GUI thread") << 64 * 1024 + 1 << true << QStringList{"anonymising a long log"};
        QTest::newRow("long, pool") << 1024 * 1024 << false << QStringList();
    }
    void aLongLogIsMaskedOffTheGuiThread()
    {
        QFETCH(int, size);
        QFETCH(bool, onGuiThread);
        QFETCH(QStringList, reported);
        g_reported.clear();
        const MainThreadCheck::Reporter before = MainThreadCheck::setReporter(recordReport);
        // The guard also runs when a failing check returns early, so the reporter does not leak
        // into later tests.
        const auto restore = qScopeGuard([before] { MainThreadCheck::setReporter(before); });
        QString log(size, 'x');
        // The path has exactly 12 characters and replaces 12, so the log keeps the size that the
        // row asks for.
        log.replace(0, 12, "/home/alice/");
        const auto mask = [&log] { anonymizeLog(log); };
        // The async policy forces a separate thread. The call to get() waits for it, so the log
        // and the reports can be read afterwards without a lock.
        if (onGuiThread)
            mask();
        else
            std::async(std::launch::async, mask).get();
        QVERIFY(log.startsWith("/home/********/"));
        QCOMPARE(g_reported, reported);
    }
};

QUILL_TEST(AnonymizeLogTest)
#include "AnonymizeLogTest.moc"
