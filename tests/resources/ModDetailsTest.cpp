#include <QTest>

#include "TestRegistry.h"
#include "resources/ModDetails.h"

class ModDetailsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void licenceFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::newRow("one word") << "MIT"
                                  << "MIT"
                                  << "MIT"
                                  << "";
        QTest::newRow("several words") << "All rights reserved"
                                       << "All rights reserved"
                                       << ""
                                       << "";
        QTest::newRow("name and address in parentheses") << "MIT (https://opensource.org/licenses/MIT)"
                                                         << "MIT"
                                                         << "MIT"
                                                         << "https://opensource.org/licenses/MIT";
        QTest::newRow("only an address") << "https://example.org/licence"
                                         << ""
                                         << ""
                                         << "https://example.org/licence";
        QTest::newRow("two spaces keep an empty piece") << "GNU  GPL"
                                                        << "GNU  GPL"
                                                        << ""
                                                        << "";
        QTest::newRow("the last address wins") << "https://a.example/x LGPL https://b.example/y"
                                               << "LGPL"
                                               << "LGPL"
                                               << "https://b.example/y";
        QTest::newRow("a word without a host is no address") << "CC0 mailto:me"
                                                             << "CC0 mailto:me"
                                                             << ""
                                                             << "";
        QTest::newRow("empty text") << ""
                                    << ""
                                    << ""
                                    << "";
    }
    void licenceFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, url);
        const ModLicense licence(text);
        QCOMPARE(licence.name, name);
        QCOMPARE(licence.description, name);
        QCOMPARE(licence.id, id);
        QCOMPARE(licence.url, url);
    }
};

QUILL_TEST(ModDetailsTest)
#include "ModDetailsTest.moc"
