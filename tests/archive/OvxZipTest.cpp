#include <sys/stat.h>
#include <QDirIterator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "TestRegistry.h"
#include "archive/OvxZip.h"
#include "filesystem/FileOperations.h"
#include "util/MainThreadCheck.h"

using ArchiveFixture::Entry;
using OvxZip::ArchiveReader;
using OvxZip::JarModKind;
using OvxZip::JarModSource;

Q_DECLARE_METATYPE(QList<Entry>)

namespace {
void writeText(const QString& path, const QByteArray& data)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QMap<QString, QByteArray> zipContents(const QString& path)
{
    QMap<QString, QByteArray> contents;
    ArchiveReader reader(path);
    reader.parse([&](ArchiveReader::File* f) {
        contents.insert(f->filename(), f->readAll());
        return true;
    });
    return contents;
}

// Every path below `root` with its content (links by their target), skipping `skip`.
QMap<QString, QByteArray> snapshot(const QString& root, const QString& skip)
{
    QMap<QString, QByteArray> state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(skip))
            continue;
        const QFileInfo info(path);
        state.insert(path, info.isSymLink() ? info.symLinkTarget().toUtf8()
                                            : (info.isFile() ? readText(path) : QByteArray("<dir>")));
    }
    return state;
}
}  // namespace

class OvxZipTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private:
    QTemporaryDir m_dir;

    QString makeZip(const QString& name, const QList<Entry>& entries, const QString& format = "zip")
    {
        const QString path = m_dir.filePath(name);
        if (!ArchiveFixture::write(path, entries, format))
            qFatal("fixture %s not written", qPrintable(name));
        return path;
    }

private Q_SLOTS:
    void moddedJarLayersModsOverTheGameJar()
    {
        using ArchiveFixture::file;
        const QString source = makeZip(
            "minecraft.jar", {file("META-INF/MANIFEST.MF", "m"), file("a.class", "game-a"), file("b.class", "game-b"),
                              file("c.class", "game-c"), file("sub/META-INF/x", "sig")});
        const QString mod1 = makeZip("mod1.zip", {file("a.class", "mod1-a"), file("m1.class", "m1")});
        const QString mod2 = makeZip("mod2.zip", {file("a.class", "mod2-a")});
        const QString disabled = makeZip("off.zip", {file("c.class", "off-c")});
        writeText(m_dir.filePath("single/b.class"), "single-b");
        writeText(m_dir.filePath("mods/extra/a/b.class"), "folder-b");

        const QList<JarModSource> mods{{true, JarModKind::ZipFile, QFileInfo(mod1)},
                                       {true, JarModKind::ZipFile, QFileInfo(mod2)},
                                       {false, JarModKind::ZipFile, QFileInfo(disabled)},
                                       {true, JarModKind::SingleFile, QFileInfo(m_dir.filePath("single/b.class"))},
                                       {true, JarModKind::Folder, QFileInfo(m_dir.filePath("mods/extra"))}};
        const QString target = m_dir.filePath("patched.jar");
        QVERIFY(OvxZip::createModdedJar(source, target, mods));
        const auto contents = zipContents(target);
        QCOMPARE(contents.value("a.class"), QByteArray("mod2-a"));
        QCOMPARE(contents.value("b.class"), QByteArray("single-b"));
        QCOMPARE(contents.value("c.class"), QByteArray("game-c"));
        QCOMPARE(contents.value("m1.class"), QByteArray("m1"));
        QCOMPARE(contents.value("extra/a/b.class"), QByteArray("folder-b"));
        QCOMPARE(contents.size(), 5);
    }

    void moddedJarWithoutModsDropsSignatures()
    {
        const QString source =
            makeZip("plain.jar", {ArchiveFixture::file("META-INF/MANIFEST.MF", "m"),
                                  ArchiveFixture::file("x/META-INF/y", "s"), ArchiveFixture::file("a.class", "a")});
        const QString target = m_dir.filePath("plain-patched.jar");
        QVERIFY(OvxZip::createModdedJar(source, target, QList<JarModSource>{}));
        QCOMPARE(zipContents(target).keys(), QStringList{"a.class"});
    }

    void moddedJarFailuresLeaveNoJar_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("lite mod") << int(JarModKind::LiteMod) << "Failed to add unknown mod type";
        QTest::newRow("unknown") << int(JarModKind::Unknown) << "Failed to add unknown mod type";
        QTest::newRow("broken zip mod") << int(JarModKind::ZipFile) << "Failed to add";
    }
    void moddedJarFailuresLeaveNoJar()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        const QString source = makeZip("game.jar", {ArchiveFixture::file("a.class", "a")});
        writeText(m_dir.filePath("notazip.zip"), "garbage");
        const QString target = m_dir.filePath("failed.jar");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^" + message + " \"notazip.zip\" to the jar."));
        QVERIFY(!OvxZip::createModdedJar(source, target,
                                         {{true, JarModKind(kind), QFileInfo(m_dir.filePath("notazip.zip"))}}));
        QVERIFY(!QFileInfo::exists(target));
    }

    void collectFileList()
    {
        const QString root = m_dir.filePath("tree");
        writeText(root + "/top.txt", "t");
        writeText(root + "/.hidden.txt", "h");
        writeText(root + "/.git/config", "c");
        writeText(root + "/sub/deep/d.txt", "d");
        writeText(root + "/sub/skip.log", "s");

        QList<QFileInfo> files;
        QVERIFY(OvxZip::collectFileListRecursively(root, QString(), &files,
                                                   [](const QFileInfo& f) { return f.suffix() == "log"; }));
        QStringList names;
        for (const auto& f : files)
            names << QDir(root).relativeFilePath(f.absoluteFilePath());
        names.sort();
        QCOMPARE(names, (QStringList{".git/config", "sub/deep/d.txt", "top.txt"}));

        QList<QFileInfo> none;
        QVERIFY(!OvxZip::collectFileListRecursively(m_dir.filePath("absent"), QString(), &none));
        QVERIFY(!OvxZip::collectFileListRecursively(root, root + "/absent", &none));
        QVERIFY(none.isEmpty());
    }

    void collectFileListSurvivesFolderLinkLoops()
    {
        const QString root = m_dir.filePath("loops");
        writeText(root + "/a/x.txt", "x");
        writeText(root + "/b/y.txt", "y");
        QVERIFY(QFile::link(root, root + "/a/up"));          // back to the root
        QVERIFY(QFile::link(root + "/b", root + "/a/tob"));  // a sibling: followed
        QVERIFY(QFile::link(root + "/a", root + "/b/toa"));  // and back: a two-link cycle

        QList<QFileInfo> files;
        QVERIFY(OvxZip::collectFileListRecursively(root, QString(), &files));
        QStringList names;
        for (const auto& f : files)
            names << QDir(root).relativeFilePath(f.absoluteFilePath());
        names.sort();
        QCOMPARE(names, (QStringList{"a/tob/y.txt", "a/x.txt", "b/toa/x.txt", "b/y.txt"}));
    }

    void collectFileListLeavesOutLinksThatLeadOut_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("collected");
        QTest::addColumn<QStringList>("leaving");
        const QStringList inside{"a.txt"};
        QTest::newRow("a file outside") << "out.txt"
                                        << "../private/secret.txt" << inside << QStringList{"out.txt"};
        QTest::newRow("a folder outside") << "shots"
                                          << "../private" << inside << QStringList{"shots"};
        QTest::newRow("a folder named like the root") << "near"
                                                      << "../game-near" << inside << QStringList{"near"};
        QTest::newRow("a file inside") << "copy.txt"
                                       << "a.txt" << QStringList{"a.txt", "copy.txt"} << QStringList();
        QTest::newRow("a folder inside") << "again"
                                         << "sub" << QStringList{"a.txt", "again/b.txt", "sub/b.txt"} << QStringList();
        QTest::newRow("the root itself") << "up"
                                         << "." << inside << QStringList();
        QTest::newRow("nowhere") << "dangling"
                                 << "../missing" << inside << QStringList();
    }
    void collectFileListLeavesOutLinksThatLeadOut()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QStringList, collected);
        QFETCH(QStringList, leaving);
        QTemporaryDir work;
        const QString root = work.filePath("game");
        writeText(root + "/a.txt", "a");
        writeText(work.filePath("private/secret.txt"), "s");
        writeText(work.filePath("game-near/n.txt"), "n");
        if (collected.contains("sub/b.txt"))
            writeText(root + "/sub/b.txt", "b");
        QVERIFY(QFile::link(target, root + '/' + link));

        QList<QFileInfo> files;
        QStringList leftOut;
        QVERIFY(OvxZip::collectFileListRecursively(root, QString(), &files, {}, &leftOut));
        QStringList names;
        for (const QFileInfo& file : files)
            names << QDir(root).relativeFilePath(file.absoluteFilePath());
        names.sort();
        QCOMPARE(names, collected);
        QCOMPARE(leftOut, leaving);
    }

    void extractWholeAndSubFolder()
    {
        const QString zip = makeZip(
            "pack.zip", {ArchiveFixture::folder("overrides/"), ArchiveFixture::file("overrides/config/a.cfg", "a"),
                         ArchiveFixture::file("overrides/x", "x"), ArchiveFixture::file("manifest.json", "{}")});
        const QString all = m_dir.filePath("all");
        const auto everything = OvxZip::extractDir(zip, all);
        QVERIFY(everything);
        QCOMPARE(readText(all + "/overrides/config/a.cfg"), QByteArray("a"));
        QCOMPARE(readText(all + "/manifest.json"), QByteArray("{}"));
        QCOMPARE(everything->size(), 4);

        const QString sub = m_dir.filePath("sub");
        const auto part = OvxZip::extractDir(zip, "overrides/", sub);
        QVERIFY(part);
        QCOMPARE(readText(sub + "/config/a.cfg"), QByteArray("a"));
        QCOMPARE(readText(sub + "/x"), QByteArray("x"));
        QVERIFY(!QFileInfo::exists(sub + "/manifest.json"));

        // A plain text prefix: "over" also takes "overrides/x" as "rides/x".
        const QString loose = m_dir.filePath("loose");
        QVERIFY(OvxZip::extractDir(zip, "over", loose));
        QCOMPARE(readText(loose + "/rides/x"), QByteArray("x"));
    }

    // A prefix takes the entries that land below it as the names are placed, cleaned: however the archive spells
    // them, and without refusing one that only passes through the prefix on its way elsewhere.
    void aPrefixTakesTheNamesAsTheyArePlaced()
    {
        const QString zip =
            makeZip("spelled.zip",
                    {ArchiveFixture::file("./overrides/a.cfg", "a"), ArchiveFixture::file("overrides/./b.cfg", "b"),
                     ArchiveFixture::file("x/../overrides/c.cfg", "c"), ArchiveFixture::file("overrides/../d.cfg", "d"),
                     ArchiveFixture::file("./e.cfg", "e")});
        const QString sub = m_dir.filePath("spelled");
        const auto part = OvxZip::extractDir(zip, "overrides/", sub);
        QVERIFY(part);
        QStringList names;
        for (const QString& path : *part)
            names << QDir(sub).relativeFilePath(path);
        names.sort();
        QCOMPARE(names, (QStringList{"a.cfg", "b.cfg", "c.cfg"}));
        QCOMPARE(readText(sub + "/c.cfg"), QByteArray("c"));
    }

    void writtenBytesAreCountedAndBounded_data()
    {
        QTest::addColumn<bool>("tightMargin");
        QTest::addColumn<bool>("cancelMidway");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("room enough") << false << false << QString();
        QTest::newRow("free space under the margin") << true << false << "Failed to extract file a.txt to ";
        QTest::newRow("cancelled inside an entry") << false << true << "Failed to extract file big.bin to ";
    }
    void writtenBytesAreCountedAndBounded()
    {
        QFETCH(bool, tightMargin);
        QFETCH(bool, cancelMidway);
        QFETCH(QString, errorStart);
        const QByteArray big(3 * 1024 * 1024, 'b');
        const QString zip =
            makeZip("budget.zip", {ArchiveFixture::file("a.txt", "aaaa"), ArchiveFixture::file("big.bin", big)});
        const QString target = m_dir.filePath(QString("budget-") + QTest::currentDataTag());
        ArchiveReader reader(zip);
        OvxZip::ExtractionHooks hooks;
        if (tightMargin)
            hooks.freeSpaceMargin = QStorageInfo(m_dir.path()).bytesTotal();
        int asked = 0;
        // The first question comes before "a.txt", the second before "big.bin"; later ones come per block.
        if (cancelMidway)
            hooks.cancelled = [&asked] { return ++asked > 3; };
        const OvxZip::ExtractionOutcome outcome = OvxZip::extractEntries(reader, QString(), target, hooks);
        if (errorStart.isEmpty()) {
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
            QCOMPARE(outcome.bytesWritten, qint64(big.size() + 4));
            QCOMPARE(QFileInfo(target + "/big.bin").size(), qint64(big.size()));
            return;
        }
        QVERIFY2(outcome.error.startsWith(errorStart), qPrintable(outcome.error));
        QVERIFY2(outcome.error.contains(tightMargin ? "Not enough free space" : "cancelled"),
                 qPrintable(outcome.error));
        // Nothing stays behind, not even the entry cut off midway.
        QVERIFY(!QFileInfo::exists(target + "/big.bin"));
        QVERIFY(!QFileInfo::exists(target + "/a.txt"));
    }

    // Pack and world extractions take no links, not even one whose target stays inside: the files are moved
    // about afterwards, where it could lead out. Nothing of the archive stays behind.
    void linkEntriesFailTheExtraction_data()
    {
        namespace AF = ArchiveFixture;
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("helper");
        const QList<Entry> hard{AF::file("overrides/a.txt", "A"), AF::hardlink("overrides/b.txt", "overrides/a.txt")};
        const QList<Entry> symbolic{AF::file("overrides/a.txt", "A"), AF::symlink("overrides/b.txt", "a.txt")};
        const QList<Entry> folder{AF::file("overrides/d/a.txt", "A"), AF::symlink("overrides/e", "d")};
        for (const char* helper : {"sub folder", "whole archive", "laid over"}) {
            QTest::addRow("hard link inside, %s", helper) << hard << "pax" << QString(helper);
            QTest::addRow("file link inside, %s", helper) << symbolic << "zip" << QString(helper);
            QTest::addRow("folder link inside, %s", helper) << folder << "zip" << QString(helper);
        }
    }
    void linkEntriesFailTheExtraction()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, format);
        QFETCH(QString, helper);
        QTemporaryDir work;
        const QString archive = work.filePath("pack." + format);
        QVERIFY(ArchiveFixture::write(archive, entries, format));
        const QString target = work.filePath("out");
        std::optional<QStringList> result;
        if (helper == "sub folder")
            result = OvxZip::extractDir(archive, "overrides/", target);
        else if (helper == "whole archive")
            result = OvxZip::extractDir(archive, target);
        else
            result = OvxZip::extractDirOver(archive, target);
        QVERIFY(!result);
        QDirIterator left(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        QStringList files;
        while (left.hasNext()) {
            const QFileInfo info(left.next());
            if (!info.isDir() || info.isSymLink())
                files << info.filePath();
        }
        QCOMPARE(files, QStringList());
    }

    void extractThroughLinkedTargetFolder()
    {
        const QString zip = makeZip("linked.zip", {ArchiveFixture::file("a/b.txt", "b")});
        const QString real = m_dir.filePath("realTarget");
        QVERIFY(QDir().mkpath(real));
        QVERIFY(QFile::link(real, m_dir.filePath("linkTarget")));
        QVERIFY(OvxZip::extractDir(zip, m_dir.filePath("linkTarget")));
        QCOMPARE(readText(real + "/a/b.txt"), QByteArray("b"));
    }

    void emptyArchives()
    {
        const QString folders = makeZip("folders.zip", {ArchiveFixture::folder("a/"), ArchiveFixture::folder("a/b/")});
        const auto result = OvxZip::extractDir(folders, m_dir.filePath("emptyOut"));
        QVERIFY(result);
        QVERIFY(result->isEmpty());

        const QString bare = makeZip("bare.zip", {});
        QCOMPARE(QFileInfo(bare).size(), qint64(22));
        QVERIFY(OvxZip::extractDir(bare, m_dir.filePath("bareOut")));
        QVERIFY(OvxZip::extractFile(bare, "anything", m_dir.filePath("bareOut/file")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("bareOut/file")));
    }

    // Stored modes may lock the owner out; extraction keeps every file and folder usable by its owner.
    void extractedEntriesStayUsableByTheOwner_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("required");
        Entry locked = ArchiveFixture::file("locked.txt", "l");
        locked.perm = 0;
        Entry closedFolder = ArchiveFixture::folder("d/");
        closedFolder.perm = 0644;
        Entry setId = ArchiveFixture::file("tool", "t");
        setId.perm = 06755;
        QTest::newRow("file with no mode bits") << QList<Entry>{locked} << "zip"
                                                << "locked.txt" << 0600;
        QTest::newRow("folder without execute bits")
            << QList<Entry>{closedFolder, ArchiveFixture::file("d/f.txt", "f")} << "pax"
            << "d" << 0700;
        QTest::newRow("file below it") << QList<Entry>{closedFolder, ArchiveFixture::file("d/f.txt", "f")} << "pax"
                                       << "d/f.txt" << 0600;
        QTest::newRow("set-id bits") << QList<Entry>{setId} << "pax"
                                     << "tool" << 0700;
    }
    void extractedEntriesStayUsableByTheOwner()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, format);
        QFETCH(QString, checked);
        QFETCH(int, required);
        QTemporaryDir work;
        const QString archive = work.filePath("modes." + format);
        QVERIFY(ArchiveFixture::write(archive, entries, format));
        QVERIFY(OvxZip::extractDir(archive, work.filePath("out")));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(work.filePath("out/" + checked)).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0700), required | int(info.st_mode & 0100));
        QCOMPARE(int(info.st_mode & 07000), 0);
    }

    // Refused entries fail the extraction even when nothing else is in the archive.
    void archiveOfOnlyRefusedEntriesFails_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("format");
        QTest::newRow("link to a system file") << QList<Entry>{ArchiveFixture::symlink("pw", "/etc/passwd")} << "zip";
        QTest::newRow("pipe") << QList<Entry>{Entry{"pw", {}, Entry::Kind::Fifo}} << "pax";
        QTest::newRow("climbing name") << QList<Entry>{ArchiveFixture::file("../pw", "e")} << "zip";
    }
    void archiveOfOnlyRefusedEntriesFails()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, format);
        QTemporaryDir work;
        const QString archive = work.filePath("refused." + format);
        QVERIFY(ArchiveFixture::write(archive, entries, format));
        QVERIFY(!OvxZip::extractDir(archive, work.filePath("out")));
        QVERIFY(!QFileInfo(work.filePath("out/pw")).isSymLink());
        QVERIFY(!QFileInfo::exists(work.filePath("out/pw")));
    }

    void extractSingleFile()
    {
        const QString zip = makeZip("single.zip", {ArchiveFixture::file("dir/level.dat", "level"),
                                                   ArchiveFixture::symlink("link", "/etc/passwd")});
        const QString out = m_dir.filePath("singleOut/level.dat");
        QVERIFY(OvxZip::extractFile(zip, "dir/level.dat", out));
        QCOMPARE(readText(out), QByteArray("level"));
        QVERIFY(!OvxZip::extractFile(zip, "DIR/level.dat", out));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refusing to extract"));
        QVERIFY(!OvxZip::extractFile(zip, "link", m_dir.filePath("singleOut/link")));
        QVERIFY(!QFileInfo(m_dir.filePath("singleOut/link")).isSymLink());
    }

    void hostileArchivesChangeNothingOutside_data()
    {
        namespace AF = ArchiveFixture;
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("format");
        QTest::newRow("dot dot") << QList<Entry>{AF::file("ok.txt", "ok"), AF::file("../evil", "e")} << "zip";
        QTest::newRow("climbing after a folder")
            << QList<Entry>{AF::file("ok.txt", "ok"), AF::file("a/../../evil", "e")} << "zip";
        QTest::newRow("absolute name") << QList<Entry>{AF::file("ok.txt", "ok"), AF::file("/tmp/quill-evil", "e")}
                                       << "pax";
        QTest::newRow("link out then through it")
            << QList<Entry>{AF::file("ok.txt", "ok"), AF::symlink("l", "../../x"), AF::file("l/f", "e")} << "zip";
        QTest::newRow("link inside then through it")
            << QList<Entry>{AF::file("ok.txt", "ok"), AF::folder("d/"), AF::symlink("l", "d"), AF::file("l/f", "e")}
            << "zip";
        QTest::newRow("absolute link") << QList<Entry>{AF::file("ok.txt", "ok"), AF::symlink("pw", "/etc/passwd")}
                                       << "zip";
        QTest::newRow("hard link to the data folder's config")
            << QList<Entry>{AF::file("ok.txt", "ok"), AF::hardlink("cfg", "quillmere-launcher.cfg")} << "pax";
        QTest::newRow("hard link climbing")
            << QList<Entry>{AF::file("ok.txt", "ok"), AF::hardlink("cfg", "../../cfg")} << "pax";
        Entry fifo{"pipe", {}, Entry::Kind::Fifo};
        QTest::newRow("fifo") << QList<Entry>{AF::file("ok.txt", "ok"), fifo} << "pax";
    }
    void hostileArchivesChangeNothingOutside()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, format);
        QTemporaryDir work;
        const QString base = QDir(work.path()).canonicalPath();
        const QString data = base + "/data";
        writeText(data + "/quillmere-launcher.cfg", "Language=en");
        const QString target = data + "/instances/inst";
        QVERIFY(QDir().mkpath(target));
        const QString archive = base + "/hostile." + format;
        QVERIFY(ArchiveFixture::write(archive, entries, format));
        const auto before = snapshot(base, target);

        // The data folder is the current folder, as in the running launcher.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(data);
        const auto result = OvxZip::extractDir(archive, target);
        QDir::setCurrent(previous);

        QVERIFY(!result);
        QCOMPARE(snapshot(base, target), before);
        QCOMPARE(readText(data + "/quillmere-launcher.cfg"), QByteArray("Language=en"));
        QVERIFY(!QFileInfo::exists("/tmp/quill-evil"));
        QVERIFY2(!QFileInfo::exists(target + "/ok.txt"), "entries written before the refusal are removed");
    }

    // The destination may already hold links the player made (a shared saves folder, say); entries that
    // meet such a link must not reach what it points at.
    void linksAlreadyInTheDestinationLeadNowhere_data()
    {
        namespace AF = ArchiveFixture;
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("format");
        QTest::newRow("file through the link") << QList<Entry>{AF::file("out/secret", "e")} << "zip";
        QTest::newRow("new file through the link") << QList<Entry>{AF::file("out/new", "e")} << "zip";
        QTest::newRow("hard link through the link") << QList<Entry>{AF::hardlink("h", "out/secret")} << "pax";
        QTest::newRow("file named like the link") << QList<Entry>{AF::file("out", "e")} << "zip";
        QTest::newRow("file named like the file link") << QList<Entry>{AF::file("secretlink", "e")} << "zip";
        QTest::newRow("hard link to the file link")
            << QList<Entry>{AF::hardlink("h", "secretlink"), AF::file("h", "e")} << "pax";
    }
    void linksAlreadyInTheDestinationLeadNowhere()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, format);
        QTemporaryDir work;
        const QString base = QDir(work.path()).canonicalPath();
        writeText(base + "/outside/secret", "keep");
        const QString target = base + "/inst";
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(base + "/outside", target + "/out"));
        QVERIFY(QFile::link(base + "/outside/secret", target + "/secretlink"));
        const QString archive = base + "/hostile." + format;
        QVERIFY(ArchiveFixture::write(archive, entries, format));
        const auto before = snapshot(base + "/outside", base + "/inst");

        OvxZip::extractDir(archive, target);

        QCOMPARE(snapshot(base + "/outside", base + "/inst"), before);
        struct stat outsideInfo
        {
        };
        QCOMPARE(::stat(QFile::encodeName(base + "/outside/secret").constData(), &outsideInfo), 0);
        QCOMPARE(outsideInfo.st_nlink, nlink_t(1));
    }
};

QUILL_TEST(OvxZipTest)
#include "OvxZipTest.moc"
