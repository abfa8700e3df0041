/*
 * Drives two functions with table rows and without any network. Flame::readOldFiles turns the
 * bytes of a reply into files keyed by id, or gives no result and fills an error text;
 * Flame::oldFilePath joins a folder and a file name, or gives no path. Each checking slot runs
 * once per row of the slot with the same name and the suffix _data.
 */
#include <QTest>

#include "CurseForgeFixtures.h"
#include "TestRegistry.h"
#include "modpacks/curseforge/FlameOldFiles.h"

// What an update reads of CurseForge's answer about the files an older pack version installed, and where it
// lets their removal point.
class FlameOldFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOneObjectOrAnArray_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("ids");
        const QJsonObject one = CurseForgeFixtures::file(1, 10, "2024-01-10", {"1.20.1"}, "a.jar");
        const QJsonObject two = CurseForgeFixtures::file(2, 20, "2024-01-11", {"1.20.1"}, "b.jar");
        // The same file comes once as a bare object under "data" and once in a list of one; both
        // forms must give the same single entry.
        QTest::newRow("one id, one object") << CurseForgeFixtures::data(one) << QList<int>{1};
        QTest::newRow("one id, an array") << CurseForgeFixtures::data(QJsonArray{one}) << QList<int>{1};
        // The reply lists 2 before 1, yet the ids are expected in ascending order.
        QTest::newRow("two ids") << CurseForgeFixtures::data(QJsonArray{two, one}) << QList<int>{1, 2};
        // An empty list is a valid answer without files. It must give an empty result, not the
        // missing result that stands for an error.
        QTest::newRow("none") << CurseForgeFixtures::data(QJsonArray{}) << QList<int>{};
    }
    void readsOneObjectOrAnArray()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, ids);
        QString error;
        const auto files = Flame::readOldFiles(reply, &error);
        QVERIFY2(files, qPrintable(error));
        QCOMPARE(files->keys(), ids);
        if (files->contains(1))
            QCOMPARE(files->value(1).fileName, QString("a.jar"));
    }

    void refusesWhatIsNoFileList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>");
        QTest::newRow("no data") << QByteArray(R"({"error":"x"})");
        QTest::newRow("data is text") << QByteArray(R"({"data":"x"})");
        // An entry that cannot be keyed fails the whole reply instead of being left out.
        QTest::newRow("entry without id") << QByteArray(R"({"data":[{"fileName":"a.jar"}]})");
        QTest::newRow("entry is a number") << QByteArray(R"({"data":[5]})");
    }
    void refusesWhatIsNoFileList()
    {
        QFETCH(QByteArray, reply);
        QString error;
        QVERIFY(!Flame::readOldFiles(reply, &error));
        QVERIFY(!error.isEmpty());
    }

    void removalStaysInTheTargetFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain name") << "mods"
                                    << "a.jar"
                                    << "mods/a.jar";
        QTest::newRow("climbs out") << "mods"
                                    << "../options.txt"
                                    << "";
        // This path would stay below "mods", but it is refused too: a name with a folder in it is
        // not accepted as a file name.
        QTest::newRow("sub folder") << "mods"
                                    << "x/a.jar"
                                    << "";
        QTest::newRow("absolute") << "mods"
                                  << "/etc/passwd"
                                  << "";
        QTest::newRow("dot dot") << "mods"
                                 << ".."
                                 << "";
        QTest::newRow("no name") << "mods"
                                 << ""
                                 << "";
        // Without a folder the joined path would lie directly in the root, so a good file name
        // alone is not enough.
        QTest::newRow("no folder") << ""
                                   << "a.jar"
                                   << "";
    }
    void removalStaysInTheTargetFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        // A refusal becomes the empty text here, which is how the rows write it.
        QCOMPARE(Flame::oldFilePath(folder, name).value_or(QString()), path);
    }
};

QUILL_TEST(FlameOldFilesTest)
#include "FlameOldFilesTest.moc"
