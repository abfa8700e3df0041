/*
 * Checks which files InstanceExportFiles gathers from an instance folder that contains symbolic
 * links, and which link targets it accepts. The fixture is rebuilt on disk before every test
 * function, the tests then add links to it, and collectedPaths turns the result into sorted
 * relative paths that can be compared with a literal list. The link target rule is also tested
 * alone, on path strings with no fixture behind them.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "instances/InstanceExportFiles.h"

namespace {
void writeExportFixtureFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Returns a one-element marker list on failure, so a failed collection can't pass for an empty
// one. Sorting removes any dependence on traversal order, so expected lists must be written in
// sorted order.
QStringList collectedPaths(const QString& root, const std::function<bool(const QFileInfo&)>& exclude = {})
{
    QList<QFileInfo> files;
    if (!InstanceExportFiles::collect(root, exclude, &files))
        return {"<failed>"};
    QStringList paths;
    for (const QFileInfo& file : files)
        paths << QDir(root).relativeFilePath(file.filePath());
    paths.sort();
    return paths;
}
}  // namespace

class InstanceExportFilesTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString instances() const { return m_dir.filePath("instances"); }
    QString instance(const QString& id) const { return QDir(instances()).filePath(id); }

private Q_SLOTS:
    void init()
    {
        // The temporary directory is shared by all tests in the object. Links left by an earlier
        // test would make QFile::link fail, because it doesn't overwrite an existing name.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(instances());
        writeExportFixtureFile(instance("source") + "/minecraft/mods/a.jar");
        writeExportFixtureFile(instance("source") + "/minecraft/saves/w/level.dat");
        writeExportFixtureFile(instance("source") + "/instance.cfg");
        writeExportFixtureFile(m_dir.filePath("home/secret.txt"));
        writeExportFixtureFile(instance("copy") + "/instance.cfg");
        // Missing from the expected lists below, unlike options.txt in the dot-named folder: a
        // hidden file is skipped, a hidden folder is still entered.
        writeExportFixtureFile(instance("copy") + "/.hidden-file");
        writeExportFixtureFile(instance("copy") + "/.minecraft-like/options.txt");
    }

    void linkedCopyKeepsItsOwnLinksButNothingBeyond()
    {
        const QString copy = instance("copy");
        // What a link-mode copy makes: a whole folder of the source, and a single file.
        QVERIFY(QFile::link(instance("source") + "/minecraft", copy + "/minecraft"));
        QVERIFY(QFile::link(instance("source") + "/instance.cfg", copy + "/source.cfg"));
        // What must never come along.
        QVERIFY(QFile::link(m_dir.filePath("home"), copy + "/home"));
        QVERIFY(QFile::link(m_dir.filePath("home/secret.txt"), copy + "/secret.txt"));
        QVERIFY(QFile::link(instance("source"), copy + "/whole-source"));
        QVERIFY(QFile::link(instances(), copy + "/all-instances"));
        QVERIFY(QFile::link(m_dir.filePath("missing"), copy + "/dangling"));
        // A loop inside the linked folder.
        QVERIFY(QFile::link(instance("source") + "/minecraft", instance("source") + "/minecraft/mods/loop"));

        QCOMPARE(collectedPaths(copy),
                 (QStringList{".minecraft-like/options.txt", "instance.cfg", "minecraft/mods/a.jar",
                              "minecraft/saves/w/level.dat", "source.cfg"}));
    }

    void exclusionSeesPathsBelowTheInstance()
    {
        const QString copy = instance("copy");
        QVERIFY(QFile::link(instance("source") + "/minecraft", copy + "/minecraft"));
        // Matches only if the path still runs through the link. A resolved path would become
        // ../source/minecraft/saves/w/level.dat, and the prefix test would miss it.
        const auto noSaves = [&](const QFileInfo& file) {
            return QDir(copy).relativeFilePath(file.filePath()).startsWith("minecraft/saves/");
        };
        QCOMPARE(collectedPaths(copy, noSaves),
                 (QStringList{".minecraft-like/options.txt", "instance.cfg", "minecraft/mods/a.jar"}));
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("inside an instance") << "/i/a/minecraft" << true;
        QTest::newRow("deep inside an instance") << "/i/a/minecraft/mods/x.jar" << true;
        QTest::newRow("an instance root") << "/i/a" << false;
        QTest::newRow("the instances folder") << "/i" << false;
        QTest::newRow("outside") << "/home/user" << false;
        // Guards against a bare string prefix check, since "/ix/a/b" starts with "/i" but lies
        // outside that folder.
        QTest::newRow("sibling with the same prefix") << "/ix/a/b" << false;
    }
    void linkTargets()
    {
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        QCOMPARE(InstanceExportFiles::isLinkTargetAllowed("/i", target), allowed);
    }

    void missingRootFails()
    {
        QList<QFileInfo> files;
        // A missing root must be reported as false, with the output list left empty.
        QVERIFY(!InstanceExportFiles::collect(instance("nothing"), {}, &files));
        QVERIFY(files.isEmpty());
    }
};

QUILL_TEST(InstanceExportFilesTest)
#include "InstanceExportFilesTest.moc"
