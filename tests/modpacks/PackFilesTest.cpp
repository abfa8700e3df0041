#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "modpacks/PackFiles.h"

// Where a pack's files would land in the game folder, links resolved.
class PackFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A path that leads out, by its parts or through a link, has no destination; the others keep their places in
    // the list, however many there are.
    void destinationsStayInTheGameFolder_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("a short list") << 2;
        QTest::newRow("a list walked in parts") << 400;
    }
    void destinationsStayInTheGameFolder()
    {
        QFETCH(int, before);
        QTemporaryDir game;
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(game.filePath("config")));
        QVERIFY(QFile::link(outside.path(), game.filePath("linked")));
        QStringList relatives;
        QStringList expected;
        for (int i = 0; i < before; ++i) {
            relatives << QString("config/f%1.txt").arg(i);
            expected << game.filePath(relatives.last());
        }
        relatives << "linked/a.jar"
                  << "../escape.jar"
                  << "mods/new/b.jar";
        expected << QString() << QString() << game.filePath("mods/new/b.jar");

        QCOMPARE(PackFiles::destinationsOf(game.path(), relatives), expected);
    }
};

QUILL_TEST(PackFilesTest)
#include "PackFilesTest.moc"
