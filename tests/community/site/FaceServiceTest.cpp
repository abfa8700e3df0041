/*
 * Checks which face service overrides faceServiceBaseFrom accepts and in what form it gives them
 * back. Each row pairs an override with the expected base as text; an empty base means that the
 * override was refused.
 */
#include <QTest>

#include "TestRegistry.h"
#include "community/site/FaceService.h"

class FaceServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void overrideMustBeSafe_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("base");
        // The default build names no face service.
        QTest::newRow("none") << ""
                              << "";
        // The slash at the end is dropped from the accepted base.
        QTest::newRow("https") << "https://faces.example/"
                               << "https://faces.example";
        // Plain http is accepted on the loopback host, with port and path kept; the next row
        // refuses it elsewhere.
        QTest::newRow("loopback http") << "http://127.0.0.1:9000/faces"
                                       << "http://127.0.0.1:9000/faces";
        QTest::newRow("http elsewhere") << "http://faces.example"
                                        << "";
        QTest::newRow("with a query") << "https://faces.example/?a=1"
                                      << "";
        QTest::newRow("not an address") << "faces"
                                        << "";
    }
    void overrideMustBeSafe()
    {
        QFETCH(QString, override);
        QFETCH(QString, base);
        QCOMPARE(Quillmere::faceServiceBaseFrom(override).toString(), base);
    }
};

QUILL_TEST(FaceServiceTest)
#include "FaceServiceTest.moc"
