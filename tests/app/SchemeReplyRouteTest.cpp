#include <QTest>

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
};

QUILL_TEST(SchemeReplyRouteTest)
#include "SchemeReplyRouteTest.moc"
