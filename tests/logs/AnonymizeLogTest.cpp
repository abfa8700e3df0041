#include <QTest>

#include "TestRegistry.h"
#include "logs/AnonymizeLog.h"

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
                                                        << R"(C:\Users\Alice)";
        QTest::newRow("windows path with slashes") << "C:/Users/Bob/.minecraft"
                                                   << "C:/Users/********/.minecraft";
        QTest::newRow("linux home") << "/home/bob/.local"
                                    << "/home/********/.local";
        QTest::newRow("mac home") << "/Users/bob/Library"
                                  << "/Users/********/Library";
        QTest::newRow("word before home") << "xyz/home/bob/"
                                          << "xyz/home/bob/";
        QTest::newRow("colon before home") << ":/home/bob/"
                                           << ":/home/********/";
        QTest::newRow("session id") << "x (Session ID is token:abc:def) y"
                                    << "x (Session ID is <SESSION_TOKEN>) y";
        QTest::newRow("session id unclosed") << "(Session ID is abc"
                                             << "(Session ID is abc";
        QTest::newRow("refresh token") << R"(new refresh token: "abc.def")"
                                       << R"(new refresh token: "<TOKEN>")";
        QTest::newRow("device code") << R"("device_code" :  "XYZ")"
                                     << R"("device_code" :  "<DEVICE_CODE>")";
        QTest::newRow("device code with one space") << R"("device_code" : "XYZ")"
                                                    << R"("device_code" : "XYZ")";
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
};

QUILL_TEST(AnonymizeLogTest)
#include "AnonymizeLogTest.moc"
