#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "app/SchemeReplyRoute.h"

// When the sign-in reply comes through the launcher's URL scheme rather than the local listener.
class SchemeReplyRouteTest : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("programPath");
        QTest::addColumn<bool>("schemeRegistered");
        QTest::addColumn<bool>("usesUrlScheme");
        const QString installed = "/opt/quill/quillmere-launcher";
        QTest::newRow("registered install") << false << installed << true << true;
        QTest::newRow("not registered") << false << installed << false << false;
        QTest::newRow("portable") << true << installed << true << false;
        QTest::newRow("AppImage") << false << "/tmp/.mount_quillAbc/usr/bin/quillmere-launcher" << true << false;
    }
    void decision()
    {
        QFETCH(bool, portable);
        QFETCH(QString, programPath);
        QFETCH(bool, schemeRegistered);
        QFETCH(bool, usesUrlScheme);
        QCOMPARE(SchemeReplyRoute::decide(portable, programPath, schemeRegistered), usesUrlScheme);
    }

    // The desktop is asked beside the start-up; the route answers once that is done, and a copy that may not
    // use the scheme writes nothing.
    void claimsTheSchemeBesideTheStartUp()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        ScopedEnvironment environment{{"XDG_CONFIG_HOME", root.filePath("config").toUtf8()},
                                      {"XDG_CONFIG_DIRS", root.filePath("etc").toUtf8()},
                                      {"XDG_DATA_HOME", root.filePath("data").toUtf8()},
                                      {"XDG_DATA_DIRS", root.filePath("share").toUtf8()}};
        const QString program = root.filePath("bin/quillmere-launcher");
        const QString entry = root.filePath("data/applications/quillmere-launcher.desktop");
        {
            SchemeReplyRoute portable(true, program);
            QVERIFY(!portable.usesUrlScheme());
        }
        QVERIFY(!QFile::exists(entry));
        SchemeReplyRoute installed(false, program);
        QVERIFY(installed.usesUrlScheme());
        QVERIFY(QFile::exists(entry));
    }
};

QUILL_TEST(SchemeReplyRouteTest)
#include "SchemeReplyRouteTest.moc"
