/*
 * Checks which key a pack's icon gets when it is copied into the player's icons folder, and that
 * files already there stay as they were. A temporary tree with an empty icons folder and a pack
 * folder is rebuilt around every test. Icon files are written first and the IconList is built
 * after them, so the keys it reports cover them. One route calls the install step directly on a
 * worker thread; the other runs a whole import task over an archive. Colours show whose bytes a
 * file holds: red for the pack, blue for the player, green for a built-in icon.
 */
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "ArchiveFixture.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "instances/IconList.h"
#include "modpacks/import/InstanceImportTask.h"
#include "settings/INIFile.h"

namespace {
// Tests compare icon files byte for byte, so two calls with one colour must encode to identical
// bytes.
QByteArray pngOf(Qt::GlobalColor color)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Creates missing parent folders first, so callers can name files in folders that do not exist
// yet. A short write counts as failure, and the file is closed on return.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A file that is missing or cannot be opened reads as empty, which never equals an encoded image,
// so the comparisons fail instead of passing by accident.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The key the icon got, installed off the GUI thread as an import does; empty when none.
QString installOffMain(const IconList& icons, const QString& folder, const QString& key)
{
    // The folder and the taken keys are read on the calling thread, so the worker never touches
    // the IconList. The lambda captures by reference, which holds because get() blocks until it
    // has finished.
    const QString iconsFolder = icons.getDirectory();
    const QSet<QString> taken = icons.keys();
    const auto installed =
        std::async(std::launch::async, [&] { return PackImport::installIcon(iconsFolder, taken, folder, key); }).get();
    return installed ? installed->key : QString();
}
}  // namespace

// A pack's icon joins the player's icons without taking the place of one they have.
class PackIconTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IconList> m_icons;
    QString iconsFolder() const { return m_dir->filePath("icons"); }
    QString packFolder() const { return m_dir->filePath("pack"); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(iconsFolder()));
        QVERIFY(writeFile(packFolder() + "/mypack.png", pngOf(Qt::red)));
    }
    void cleanup()
    {
        // The list goes before the directory its icons live in.
        m_icons.reset();
        m_dir.reset();
    }

    // A key is the file name without its ending, so mypack.jpg also occupies "mypack". Numbering
    // starts at 2: with mypack and mypack_2 taken, the result is mypack_3.
    void installsUnderAFreeKey_data()
    {
        QTest::addColumn<QStringList>("playersIcons");
        QTest::addColumn<QString>("key");
        QTest::newRow("key free") << QStringList{} << "mypack";
        QTest::newRow("key of a player's icon") << QStringList{"mypack.png"} << "mypack_2";
        QTest::newRow("key of a player's icon of another type") << QStringList{"mypack.jpg"} << "mypack_2";
        QTest::newRow("key and its first number taken") << QStringList{"mypack.png", "mypack_2.png"} << "mypack_3";
    }
    void installsUnderAFreeKey()
    {
        QFETCH(QStringList, playersIcons);
        QFETCH(QString, key);
        const QByteArray players = pngOf(Qt::blue);
        for (const QString& name : playersIcons)
            QVERIFY(writeFile(iconsFolder() + "/" + name, players));
        m_icons = std::make_unique<IconList>(QStringList{}, iconsFolder());

        QCOMPARE(installOffMain(*m_icons, packFolder(), "mypack"), key);
        QCOMPARE(readFile(iconsFolder() + "/" + key + ".png"), pngOf(Qt::red));
        // The player's files must keep their blue bytes, whatever key the pack's icon was given.
        for (const QString& name : playersIcons)
            QCOMPARE(readFile(iconsFolder() + "/" + name), players);
    }

    void aBuiltInKeyIsNotTaken()
    {
        // The built-in icon lies outside the player's folder, so that folder has no mypack.png to
        // clash with. The key counts as taken just because the list knows it.
        QVERIFY(writeFile(m_dir->filePath("builtin/mypack.png"), pngOf(Qt::green)));
        m_icons = std::make_unique<IconList>(QStringList{m_dir->filePath("builtin")}, iconsFolder());
        QVERIFY(m_icons->icon("mypack"));
        QCOMPARE(installOffMain(*m_icons, packFolder(), "mypack"), QString("mypack_2"));
        QVERIFY(!QFileInfo::exists(iconsFolder() + "/mypack.png"));
    }

    void withoutAnIconNothingIsInstalled()
    {
        m_icons = std::make_unique<IconList>(QStringList{}, iconsFolder());
        // The folder "empty" is never created, so this covers a pack folder that does not exist:
        // no key comes back and no file appears.
        QCOMPARE(installOffMain(*m_icons, m_dir->filePath("empty"), "mypack"), QString());
        QCOMPARE(QDir(iconsFolder()).entryList(QDir::Files), QStringList{});
    }

    // The key an import's icon ends up under is the one the instance keeps; the list shows it at once, and the
    // search, the choice of a key and the copy are left to the pool.
    void anImportKeepsTheKeyItsIconGot_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("playersIcons");
        QTest::addColumn<QString>("key");
        // An exported instance names its key in instance.cfg, while the Modrinth case ends up
        // under a fixed key although the archive calls the file icon.png.
        for (const auto& [kind, base] :
             {std::pair{"exported", "mypack"}, std::pair{"modrinth", "Modrinth_Imported_Icon"}}) {
            const QString key(base);
            QTest::addRow("%s, key free", kind) << kind << QStringList{} << key;
            QTest::addRow("%s, key taken", kind) << kind << QStringList{key + ".png"} << key + "_2";
            QTest::addRow("%s, key and its first number taken", kind)
                << kind << QStringList{key + ".png", key + "_2.png"} << key + "_3";
        }
    }
    void anImportKeepsTheKeyItsIconGot()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, playersIcons);
        QFETCH(QString, key);
        const QByteArray players = pngOf(Qt::blue);
        for (const QString& name : playersIcons)
            QVERIFY(writeFile(iconsFolder() + "/" + name, players));
        m_icons = std::make_unique<IconList>(QStringList{}, iconsFolder());
        NetTestFixture net;
        QVERIFY(net.start());
        GameFixture games;
        QTemporaryDir staging;
        const QString archive = m_dir->filePath("pack.zip");
        const QList<ArchiveFixture::Entry> entries =
            kind == "exported" ? QList{ArchiveFixture::file("instance.cfg", "iconKey=mypack\n"),
                                       ArchiveFixture::file("mypack.png", pngOf(Qt::red))}
                               : QList{ArchiveFixture::file("modrinth.index.json", "{}"),
                                       ArchiveFixture::file("icon.png", pngOf(Qt::red))};
        QVERIFY(ArchiveFixture::write(archive, entries));
        InstanceImportTask task({net.context(), &games.metadata(), m_icons.get(), nullptr},
                                QUrl::fromLocalFile(archive), true, {});
        task.setName(InstanceName("Imported", QString()));
        // Starts from a key no row expects, so the final check of iconKey() proves that the import
        // replaced it.
        task.setIconKey("default");
        task.setGlobalSettings(games.globalSettings());
        task.setStagingPath(staging.path());
        QVERIFY(runToEnd(&task, 20000));
        // The Modrinth archive carries an empty index, so success and the written config are
        // checked for the exported kind alone. The icon checks below apply to both.
        if (kind == "exported") {
            QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
            // The staged config must hold the key the icon really got: with mypack.png already
            // taken, the archive's iconKey=mypack has to read mypack_2 here.
            INIFile config;
            QVERIFY(loadFixtureIni(config, staging.filePath("instance.cfg")));
            QCOMPARE(config.get("iconKey", QVariant()).toString(), key);
        }

        // Nothing waits between the end of the task and these checks, so the list has to know the
        // new icon by the time the task is done.
        QCOMPARE(task.iconKey(), key);
        QVERIFY(m_icons->iconFileExists(key));
        QCOMPARE(m_icons->icon(key)->getFilePath(), iconsFolder() + "/" + key + ".png");
        QCOMPARE(readFile(iconsFolder() + "/" + key + ".png"), pngOf(Qt::red));
        for (const QString& name : playersIcons)
            QCOMPARE(readFile(iconsFolder() + "/" + name), players);
    }
};

QUILL_GUI_TEST(PackIconTest)
#include "PackIconTest.moc"
