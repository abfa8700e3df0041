/*
 * Checks how a Resource describes and changes one entry on disk: its kind, name, size text, sort
 * order, enabled state, metadata, issues and links. Each test works in a new temporary folder made
 * by init, writes real files into it, builds a Resource on a path through fixtureRecord and
 * compares the object, and often the disk, with what is expected. Tests that rename, delete or
 * write the index hold a MainThreadCheck::AllowedHere for their whole body. The tests share
 * nothing but m_dir, so they do not depend on the order they run in.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureModIndex.h"
#include "FixtureRecord.h"
#include "GameInstanceFixture.h"
#include "ImmutableFolder.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/Resource.h"
#include "util/MainThreadCheck.h"

namespace {
// The name differs from the slug on purpose: with slug "x" the record says "x name", while the
// file x.jar gives "x", so a test can tell where a displayed name came from.
Packwiz::V1::Mod record(const QString& slug, const QString& fileName, const QStringList& versions = {})
{
    Packwiz::V1::Mod mod;
    mod.slug = slug;
    mod.name = slug + " name";
    mod.filename = fileName;
    mod.projectId = QString("P-") + slug;
    mod.fileId = QString("V");
    mod.mcVersions = versions;
    return mod;
}
}  // namespace

class ResourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test function and each data row. The emplace destroys the
    // previous QTemporaryDir, which deletes its folder, so no row sees files left by an earlier
    // one.
    void init() { QVERIFY(m_dir.emplace().isValid()); }

    void kindsAndNames_data()
    {
        // The enum column travels as int, and the test converts the resource's own type the same
        // way before comparing.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("disabled jar") << "jei.jar.disabled" << false << "jei" << int(ResourceType::ZIPFILE) << false;
        // The suffix match is case-sensitive: "Mod.JAR" is not taken for a jar, so it keeps its
        // whole name and is a plain file, just like notes.txt.
        QTest::newRow("upper-case suffix") << "Mod.JAR" << false << "Mod.JAR" << int(ResourceType::SINGLEFILE) << true;
        QTest::newRow("zip") << "pack.zip" << false << "pack" << int(ResourceType::ZIPFILE) << true;
        QTest::newRow("nil mod") << "x.nilmod" << false << "x" << int(ResourceType::ZIPFILE) << true;
        QTest::newRow("disabled litemod")
            << "x.litemod.disabled" << false << "x" << int(ResourceType::LITEMOD) << false;
        QTest::newRow("text file") << "notes.txt" << false << "notes.txt" << int(ResourceType::SINGLEFILE) << true;
        // The disabled suffix has a meaning for files only. A folder with that ending keeps its
        // full name and counts as enabled.
        QTest::newRow("folder keeps its suffix")
            << "shaders.disabled" << true << "shaders.disabled" << int(ResourceType::FOLDER) << true;
        // Nothing is created for this row. The name is empty and the type UNKNOWN, yet enabled
        // stays true, so enabled alone does not tell that an entry exists; valid does.
        QTest::newRow("missing entry") << "gone.jar" << false << "" << int(ResourceType::UNKNOWN) << true;
    }
    void kindsAndNames()
    {
        QFETCH(QString, entry);
        QFETCH(bool, folder);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(bool, enabled);
        const QString path = m_dir->filePath(entry);
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else if (entry != "gone.jar")
            writeFile(path, "x");
        const Resource resource = fixtureRecord<Resource>(path);
        // The id is the full name on disk, "jei.jar.disabled" where the name is "jei", and it is
        // set for the missing entry too.
        QCOMPARE(resource.internalId(), entry);
        QCOMPARE(resource.name(), name);
        QCOMPARE(int(resource.type()), type);
        QCOMPARE(resource.enabled(), enabled);
        QCOMPARE(resource.valid(), type != int(ResourceType::UNKNOWN));
    }

    // For a folder the size is the number of its entries, not of bytes, and the text takes the
    // singular for exactly one.
    void folderSizes_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 0 << "0 items";
        QTest::newRow("one") << 1 << "1 item";
        QTest::newRow("several") << 3 << "3 items";
    }
    void folderSizes()
    {
        QFETCH(int, entries);
        QFETCH(QString, text);
        const QString folder = m_dir->filePath("pack");
        QDir().mkpath(folder);
        // This file is present in every row, so "empty" expects 0 items with one file in the
        // folder, and "several" expects 3 with four.
        writeFile(folder + "/.hidden", "not counted");
        for (int i = 0; i < entries; ++i)
            writeFile(folder + QString("/f%1").arg(i), "x");
        const Resource resource = fixtureRecord<Resource>(folder);
        QCOMPARE(resource.sizeString(), text);
        QCOMPARE(resource.sizeInfo(), qint64(entries));
    }

    // The sign column is the expected sign of a compared with b: 1 when a sorts after b, 0 when
    // the two tie under that key.
    void ordering_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("sign");
        // Without the leading "The " and without regard to case, both names come down to "aether",
        // so neither goes first.
        QTest::newRow("a leading the is ignored") << "The Aether.jar"
                                                  << "aether.jar" << int(SortType::NAME) << 0;
        QTest::newRow("teh too") << "teh  Aether.jar"
                                 << "Aether.jar" << int(SortType::NAME) << 0;
        // With no space after it, "The" belongs to the word. "Theme" sorts after "me" because t
        // follows m; cutting three letters regardless would leave "me" on both sides and give 0.
        QTest::newRow("no space, no prefix") << "Theme.jar"
                                             << "me.jar" << int(SortType::NAME) << 1;
        // The enabled file compares greater, so an ascending sort puts disabled entries first.
        QTest::newRow("enabled after disabled") << "a.jar"
                                                << "b.jar.disabled" << int(SortType::ENABLED) << 1;
        // The names differ but the result is 0: compare does not fall back to the name when the
        // chosen key ties. The provider row shows the same for two resources without metadata.
        QTest::newRow("same state") << "a.jar"
                                    << "b.jar" << int(SortType::VERSION) << 0;
        QTest::newRow("provider") << "a.jar"
                                  << "b.jar" << int(SortType::PROVIDER) << 0;
    }
    void ordering()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, key);
        QFETCH(int, sign);
        writeFile(m_dir->filePath(a), "x");
        writeFile(m_dir->filePath(b), "x");
        const Resource first = fixtureRecord<Resource>(m_dir->filePath(a));
        const Resource second = fixtureRecord<Resource>(m_dir->filePath(b));
        const int order = first.compare(second, SortType(key));
        // Reduces the result to its sign, so its size does not matter: 7 gives 1 - 0 = 1, and -7
        // gives 0 - 1 = -1.
        QCOMPARE((order > 0) - (order < 0), sign);
        // Swapping the operands must turn a positive result negative. In the rows that expect 0,
        // this checks that the swapped result is not negative.
        QCOMPARE(-second.compare(first, SortType(key)) > 0, sign > 0);
    }

    // The folder has one entry and the file one byte, so both sizes are 1 and the number cannot
    // decide. The kind does: a folder goes before a file, whichever side compare is called on.
    void foldersSortBeforeFilesBySize()
    {
        QDir().mkpath(m_dir->filePath("big/a"));
        writeFile(m_dir->filePath("tiny.jar"), "x");
        const Resource folder = fixtureRecord<Resource>(m_dir->filePath("big"));
        const Resource file = fixtureRecord<Resource>(m_dir->filePath("tiny.jar"));
        QVERIFY(folder.compare(file, SortType::SIZE) < 0);
        QVERIFY(file.compare(folder, SortType::SIZE) > 0);
    }

    // Takes one object through both renames. The return value of enable tells whether something
    // changed, so asking for the state the resource is already in gives false. The object follows
    // its file to the new name, which is why the same Resource can be enabled again afterwards.
    void enablingRenames()
    {
        // The folder model runs this on its queue; here the test is the caller.
        MainThreadCheck::AllowedHere fixture;
        const QString path = m_dir->filePath("x.jar");
        writeFile(path, "mod");
        Resource resource = fixtureRecord<Resource>(path);
        QVERIFY(!resource.enable(EnableAction::ENABLE));
        QVERIFY(resource.enable(EnableAction::TOGGLE));
        QVERIFY(!resource.enabled());
        QCOMPARE(resource.internalId(), QString("x.jar.disabled"));
        QVERIFY(QFileInfo::exists(path + ".disabled"));
        QVERIFY(!resource.enable(EnableAction::DISABLE));
        QVERIFY(resource.enable(EnableAction::ENABLE));
        QVERIFY(resource.enabled());
        // Reads through the first path: the file is back under its old name with its content
        // intact.
        QCOMPARE(readFile(path), QByteArray("mod"));
    }

    // The plain target x.jar.disabled is taken, so disabling has to pick a free name instead of
    // overwriting. For x that is x.jar.duplicate.disabled; for y this one is taken too, and a
    // number is added: y.jar.duplicate2.disabled. The disabled suffix stays last, because the
    // state is read from the end of the name.
    void disablingBesideADisabledCopyKeepsBoth()
    {
        // The folder model runs this on its queue; here the test is the caller.
        MainThreadCheck::AllowedHere fixture;
        writeFile(m_dir->filePath("x.jar"), "new");
        writeFile(m_dir->filePath("x.jar.disabled"), "old");
        writeFile(m_dir->filePath("y.jar"), "new");
        writeFile(m_dir->filePath("y.jar.disabled"), "old");
        writeFile(m_dir->filePath("y.jar.duplicate.disabled"), "older");

        Resource x = fixtureRecord<Resource>(m_dir->filePath("x.jar"));
        QVERIFY(x.enable(EnableAction::DISABLE));
        QCOMPARE(x.internalId(), QString("x.jar.duplicate.disabled"));
        QVERIFY(!x.enabled());
        QCOMPARE(readFile(m_dir->filePath("x.jar.disabled")), QByteArray("old"));

        Resource y = fixtureRecord<Resource>(m_dir->filePath("y.jar"));
        QVERIFY(y.enable(EnableAction::DISABLE));
        QCOMPARE(y.internalId(), QString("y.jar.duplicate2.disabled"));
        QCOMPARE(readFile(m_dir->filePath("y.jar.duplicate.disabled")), QByteArray("older"));
        // Read again from disk, the new name is a disabled resource too.
        QVERIFY(!fixtureRecord<Resource>(m_dir->filePath("y.jar.duplicate2.disabled")).enabled());
    }

    // For a folder, enable returns false and leaves it under its own name.
    void foldersAreNotToggled()
    {
        // The folder model runs this on its queue; here the test is the caller.
        MainThreadCheck::AllowedHere fixture;
        QDir().mkpath(m_dir->filePath("pack"));
        Resource folder = fixtureRecord<Resource>(m_dir->filePath("pack"));
        QVERIFY(!folder.enable(EnableAction::TOGGLE));
        QVERIFY(QFileInfo(m_dir->filePath("pack")).isDir());
    }

    // destroyMetadata goes by the metadata the object holds, not by what lies in the index. The
    // first resource has none set and leaves x.pw.toml alone; the second has the matching record,
    // so the file is deleted and the object drops its metadata.
    void metadataRemoval()
    {
        // The folder's load and removals run this on the pool; here the test is the caller.
        MainThreadCheck::AllowedHere fixture;
        const QDir index(m_dir->filePath(".index"));
        writeFile(m_dir->filePath("x.jar"), "mod");
        QVERIFY(writeFixtureModIndex(index, record("x", "x.jar"), ModPlatform::PlatformRegistry::builtIn()));

        Resource plain = fixtureRecord<Resource>(m_dir->filePath("x.jar"));
        // The index entry exists already, but the object does not pick it up by itself, so the
        // name still comes from the file.
        QCOMPARE(plain.name(), QString("x"));
        plain.destroyMetadata(index);
        QVERIFY(index.exists("x.pw.toml"));

        Resource described = fixtureRecord<Resource>(m_dir->filePath("x.jar"));
        // Starts from NO_METADATA, so that INSTALLED below can only come from setMetadata.
        described.setStatus(ResourceStatus::NO_METADATA);
        described.setMetadata(record("x", "x.jar"),
                              ModPlatform::PlatformRegistry::builtIn().find(ModPlatform::ResourceProvider::MODRINTH));
        QCOMPARE(described.status(), ResourceStatus::INSTALLED);
        QCOMPARE(described.name(), QString("x name"));
        QCOMPARE(described.provider(), QString("Modrinth"));
        described.destroyMetadata(index);
        QVERIFY(!index.exists("x.pw.toml"));
        QVERIFY(!described.metadata());
        QCOMPARE(plain.provider(), QString("Unknown"));
    }

    void destroyRemovesTheFileAndItsMetadata()
    {
        // The folder's load and removals run this on the pool; here the test is the caller.
        MainThreadCheck::AllowedHere fixture;
        const QDir index(m_dir->filePath(".index"));
        writeFile(m_dir->filePath("x.jar"), "mod");
        QVERIFY(writeFixtureModIndex(index, record("x", "x.jar"), ModPlatform::PlatformRegistry::builtIn()));
        Resource resource = fixtureRecord<Resource>(m_dir->filePath("x.jar"));
        // A null platform is accepted here; the index entry is still found and removed without it.
        resource.setMetadata(record("x", "x.jar"), nullptr);
        QVERIFY(resource.destroy(index, false, false));
        // The object turns invalid along with its file, so whoever still holds it can see that the
        // entry is gone.
        QVERIFY(!resource.valid());
        QVERIFY(!QFileInfo::exists(m_dir->filePath("x.jar")));
        QVERIFY(!index.exists("x.pw.toml"));
    }

    // The file goes before its record: a file that stays keeps its record, and a record that stays is told, not
    // passed off as a removal.
    void aRemovalThatIsNotWholeIsTold_data()
    {
        QTest::addColumn<bool>("fileLocked");
        QTest::newRow("the file cannot go") << true;
        QTest::newRow("the record cannot go") << false;
    }
    void aRemovalThatIsNotWholeIsTold()
    {
        QFETCH(bool, fileLocked);
        // The index write and the removal run on the folder's queue in the launcher; here they are driven directly.
        const MainThreadCheck::AllowedHere direct;
        const QDir index(m_dir->filePath(".index"));
        writeFile(m_dir->filePath("x.jar"), "mod");
        QVERIFY(Packwiz::V1::updateModIndex(index, record("x", "x.jar"), ModPlatform::PlatformRegistry::builtIn()));
        Resource resource = fixtureRecord<Resource>(m_dir->filePath("x.jar"));
        resource.setMetadata(record("x", "x.jar"), nullptr);
        // Deleting an entry changes the folder it lies in, so the folder is locked rather than the
        // file: m_dir to hold x.jar in place, or .index to hold x.pw.toml.
        ImmutableFolder locked(fileLocked ? m_dir->path() : index.path());
        if (!locked.isImmutable())
            QSKIP("This file system or these rights cannot make a folder immutable.");
        const bool removed = resource.destroy(index, false, false);
        // The result is kept and the lock released before any check, because a failing QVERIFY
        // returns from the function at once.
        locked.release();
        QVERIFY(!removed);
        // The file stays exactly when its own folder was locked, while the record stays in both
        // rows.
        QCOMPARE(QFileInfo::exists(m_dir->filePath("x.jar")), fileLocked);
        QVERIFY(index.exists("x.pw.toml"));
    }

    void issuesAgainstTheGameVersion_data()
    {
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<int>("issues");
        // A record that lists no versions raises no issue; only a list that lacks the game's
        // version does.
        QTest::newRow("no versions") << QStringList() << 0;
        QTest::newRow("lists the game") << QStringList{"1.19.2", "1.20.1"} << 0;
        QTest::newRow("lacks the game") << QStringList{"1.19.2"} << 1;
    }
    void issuesAgainstTheGameVersion()
    {
        QFETCH(QStringList, versions);
        QFETCH(int, issues);
        GameFixture fixture;
        auto instance = fixture.open("inst");
        GameFixture::useVersionFile(*instance, GameFixture::gameVersion("Main", "", {}));
        // The rows rest on the game being 1.20.1, so a change in the fixture fails here and not as
        // a puzzling issue count.
        QCOMPARE(instance->getPackProfile()->getComponentVersion("net.minecraft"), QString("1.20.1"));

        writeFile(m_dir->filePath("x.jar"), "mod");
        Resource resource = fixtureRecord<Resource>(m_dir->filePath("x.jar"));
        resource.setMetadata(record("x", "x.jar", versions), nullptr);
        resource.updateIssues(instance.get());
        QCOMPARE(resource.issues().size(), issues);
        // Without an instance there is no game version to compare with, and an issue found just
        // before is cleared.
        resource.updateIssues(nullptr);
        QVERIFY(!resource.hasIssues());
    }

    void linkedEntries()
    {
        writeFile(m_dir->filePath("elsewhere/x.jar"), "mod");
        QDir().mkpath(m_dir->filePath("mods"));
        QVERIFY(QFile::link(m_dir->filePath("elsewhere/x.jar"), m_dir->filePath("mods/x.jar")));
        writeFile(m_dir->filePath("mods/y.jar"), "mod");
        QVERIFY(fixtureRecord<Resource>(m_dir->filePath("mods/x.jar")).isSymLinkUnder(m_dir->path()));
        QVERIFY(!fixtureRecord<Resource>(m_dir->filePath("mods/y.jar")).isSymLinkUnder(m_dir->path()));
        // Here x.jar itself is an ordinary file and its parent folder is the link, so the check
        // has to cover the folders between the given root and the entry as well.
        QVERIFY(QFile::link(m_dir->filePath("elsewhere"), m_dir->filePath("linked")));
        QVERIFY(fixtureRecord<Resource>(m_dir->filePath("linked/x.jar")).isSymLinkUnder(m_dir->path()));
    }

private:
    // Empty until init runs; the last folder is deleted when this object is destroyed.
    std::optional<QTemporaryDir> m_dir;
};

QUILL_TEST(ResourceTest)
#include "ResourceTest.moc"
