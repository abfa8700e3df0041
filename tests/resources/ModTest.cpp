/*
 * Checks one Mod at a time: its fallbacks and details, its sort order, and above all how its icon
 * is read, cached and scaled. An icon takes a fixed path: details name a file, iconRead hands out
 * a function that reads it, runRead runs that in place of the pool, and setIcon stores the result
 * for icon to serve. The pixmaps live in a cache shared by the whole process, so init empties it
 * and installs a new PixmapCache for each run.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "ArchiveFixture.h"
#include "FixtureRecord.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "base/Installed.h"
#include "resources/Mod.h"
#include "resources/ModUtils.h"
#include "resources/PixmapCache.h"
#include "util/MainThreadCheck.h"

namespace {
// Gives a solid green square, encoded in memory. The buffer writes straight into bytes, which are
// complete once save returns.
QByteArray png(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The test's own run of a read the pool would run.
QImage runRead(const std::function<QImage()>& read)
{
    // A named local, so that the permission lasts until the read has returned. An unnamed
    // temporary would end before it.
    const MainThreadCheck::AllowedHere allowed;
    // An empty function means that no read is wanted. It gives a null image, which the size checks
    // in the callers would catch.
    return read ? read() : QImage();
}

// Sets only what the icon path needs. The file is named relative to the jar or folder of the mod.
ModDetails withIcon(const QString& iconFile)
{
    ModDetails details;
    details.mod_id = "mod";
    details.iconFile = iconFile;
    return details;
}
}  // namespace

class ModTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        m_cache.emplace();
        // Holds a pointer to m_cache, so the cache has to be made first and, in cleanup, released
        // last.
        m_installed.emplace(&*m_cache);
        QPixmapCache::clear();
    }
    void cleanup()
    {
        m_installed.reset();
        m_cache.reset();
    }

    void detailsAndFallbacks()
    {
        // The content is no archive, which doesn't matter here: the mod is built from the file's
        // name and gets its details by hand.
        writeFile(m_dir->filePath("sodium.jar"), "x");
        Mod mod = fixtureRecord<Mod>(m_dir->filePath("sodium.jar"));
        QCOMPARE(mod.name(), QString("sodium"));
        QCOMPARE(mod.mod_id(), QString("sodium"));
        // A fallback id is not enough to be valid. That takes real details, which arrive below.
        QVERIFY(!mod.valid());
        QCOMPARE(mod.side(), QString("both"));
        QCOMPARE(mod.releaseType(), QString("unknown"));
        ModDetails details;
        details.mod_id = "sodium";
        details.name = "Sodium";
        details.description = "Rendering engine";
        details.authors = {"jellysquid"};
        mod.finishResolvingWithDetails(std::move(details));
        QVERIFY(mod.isResolved() && !mod.isResolving());
        QCOMPARE(mod.name(), QString("Sodium"));
        QVERIFY(mod.valid());
        // The filter looks beyond the name: "jelly" occurs only in the author and "engine" only in
        // the description.
        QVERIFY(mod.applyFilter(QRegularExpression("jelly")));
        QVERIFY(mod.applyFilter(QRegularExpression("engine")));
        QVERIFY(!mod.applyFilter(QRegularExpression("lithium")));

        Packwiz::V1::Mod metadata;
        metadata.slug = "sodium";
        metadata.projectId = QString("P");
        metadata.side = ModPlatform::Side::Client;
        // Flags carry no order, so the text follows a fixed one: neoforge comes first although
        // fabric is named first here.
        metadata.loaders = ModPlatform::Fabric | ModPlatform::NeoForge;
        metadata.mcVersions = {"1.20", "1.20.1"};
        mod.setMetadata(metadata, nullptr);
        QCOMPARE(mod.side(), QString("client"));
        QCOMPARE(mod.loaders(), QString("neoforge, fabric"));
        QCOMPARE(mod.mcVersions(), QString("1.20, 1.20.1"));
    }

    // The suffix decides for folders just as it does for jars.
    void aDisabledFolderIsADisabledMod()
    {
        QDir().mkpath(m_dir->filePath("dev.disabled"));
        QVERIFY(!fixtureRecord<Mod>(m_dir->filePath("dev.disabled")).enabled());
        QDir().mkpath(m_dir->filePath("dev"));
        QVERIFY(fixtureRecord<Mod>(m_dir->filePath("dev")).enabled());
    }

    void versionsSortAsVersions()
    {
        writeFile(m_dir->filePath("a.jar"), "x");
        writeFile(m_dir->filePath("b.jar"), "x");
        Mod a = fixtureRecord<Mod>(m_dir->filePath("a.jar"));
        Mod b = fixtureRecord<Mod>(m_dir->filePath("b.jar"));
        ModDetails details;
        // Compared as text, 1.10.0 would come before 1.9.2, because 1 sorts before 9. Compared by
        // number, 10 is greater than 9, so a is the newer one.
        details.version = "1.10.0";
        a.setDetails(details);
        details.version = "1.9.2";
        b.setDetails(details);
        QCOMPARE(a.compare(b, SortType::VERSION), 1);
        QCOMPARE(b.compare(a, SortType::VERSION), -1);
        // The count of a was never set and sorts below 2, although a has the higher version.
        b.setRequiredByCount(2);
        QCOMPARE(a.compare(b, SortType::REQUIRED_BY), -1);
    }

    void iconFromAJar()
    {
        const QString jar = m_dir->filePath("icon.jar");
        QVERIFY(ArchiveFixture::write(jar, {ArchiveFixture::file("assets/icon.png", png(128))}, "zip"));
        Mod mod = fixtureRecord<Mod>(jar);
        // Before any details have named an icon there is nothing to read, so the function is
        // empty.
        QVERIFY(!mod.iconRead());
        mod.finishResolvingWithDetails(withIcon("assets/icon.png"));
        // Asking for the icon never reads the jar; the read is handed out for the pool.
        QVERIFY(mod.icon({32, 32}).isNull());
        const QImage image = runRead(mod.iconRead());
        // The picture in the jar is 128 pixels wide. The read already scales it down to 64, so the
        // full size doesn't reach the cache.
        QCOMPARE(image.size(), QSize(64, 64));
        mod.setIcon(image);
        QVERIFY(!mod.iconRead());
        QCOMPARE(mod.icon({32, 32}).size(), QSize(32, 32));
        // An empty size asks for the stored picture without scaling.
        QCOMPARE(mod.icon({}).size(), QSize(64, 64));

        // Evicted: reported once, and wanted again until a read lands.
        QPixmapCache::clear();
        LogCapture log(true);
        QVERIFY(mod.icon({16, 16}).isNull());
        QVERIFY(mod.icon({16, 16}).isNull());
        QCOMPARE(log.lines().filter("Had it's icon evicted from the cache. reloading...").size(), 1);
        QVERIFY(mod.iconRead());
        mod.setIcon(runRead(mod.iconRead()));
        QCOMPARE(mod.icon({16, 16}).size(), QSize(16, 16));
    }

    void aScaledIconIsScaledOncePerSizeAndIcon()
    {
        // No such file exists. The icon is handed in directly, so nothing is read from disk.
        Mod mod = fixtureRecord<Mod>(m_dir->filePath("mod.jar"));
        QImage green(64, 64, QImage::Format_ARGB32);
        green.fill(Qt::green);
        mod.setIcon(green);
        const QPixmap first = mod.icon({32, 32}, Qt::KeepAspectRatioByExpanding);
        QCOMPARE(first.size(), QSize(32, 32));
        // The list asks again at every paint: the same pixmap comes back, not a new scale.
        QCOMPARE(mod.icon({32, 32}, Qt::KeepAspectRatioByExpanding).cacheKey(), first.cacheKey());
        QCOMPARE(mod.icon({16, 16}, Qt::KeepAspectRatioByExpanding).size(), QSize(16, 16));

        // A new icon is never shown in the old one's scaled form.
        QImage red(64, 64, QImage::Format_ARGB32);
        red.fill(Qt::red);
        mod.setIcon(red);
        // This size was asked for while the icon was green, so a scaled form kept by size alone
        // would still come back green.
        QCOMPARE(mod.icon({16, 16}, Qt::KeepAspectRatioByExpanding).toImage().pixelColor(8, 8), QColor(Qt::red));
        QPixmapCache::clear();
        // The scaled forms go with the stored icon. After eviction nothing is served, not even a
        // size made earlier.
        QVERIFY(mod.icon({16, 16}, Qt::KeepAspectRatioByExpanding).isNull());
    }

    void aMissingIconIsReadOnce()
    {
        const QString jar = m_dir->filePath("plain.jar");
        QVERIFY(ArchiveFixture::write(jar, {ArchiveFixture::file("a.txt", "x")}, "zip"));
        Mod mod = fixtureRecord<Mod>(jar);
        mod.finishResolvingWithDetails(withIcon("icon.png"));
        LogCapture log;
        const QImage image = runRead(mod.iconRead());
        QVERIFY(image.isNull());
        QCOMPARE(log.lines().filter("does not have a valid icon").size(), 1);
        // Storing the null image records that the read took place. Without it iconRead would offer
        // the same useless read again and again.
        mod.setIcon(image);
        QVERIFY(!mod.iconRead());
        QVERIFY(mod.icon({32, 32}).isNull());
        // New details with an icon path try again.
        mod.finishResolvingWithDetails(withIcon("icon.png"));
        QVERIFY(mod.iconRead());
    }

    void anIconOverTheLimitIsNotRead()
    {
        const QString jar = m_dir->filePath("bomb.jar");
        // Zeros pack well, so the jar stays small while the entry unpacks to 33 MiB.
        QVERIFY(
            ArchiveFixture::write(jar, {ArchiveFixture::file("icon.png", QByteArray(33 * 1024 * 1024, '\0'))}, "zip"));
        LogCapture log;
        QVERIFY(runRead([&] { return ModUtils::readIcon(jar, ResourceType::ZIPFILE, "icon.png"); }).isNull());
        // Zeros are no picture, so a null result alone would prove nothing. The log line shows
        // that the size was the reason.
        QVERIFY(log.contains("too large"));
    }

    void folderIconsStayInsideTheMod_data()
    {
        QTest::addColumn<QString>("iconFile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("inside") << "logo.png" << true;
        QTest::newRow("climbing out") << "../../x.png" << false;
        QTest::newRow("through a link") << "linked/x.png" << false;
        QTest::newRow("absolute") << "/x.png" << false;
    }
    void folderIconsStayInsideTheMod()
    {
        QFETCH(QString, iconFile);
        QFETCH(bool, shown);
        // Two levels below the temporary folder, so "../../x.png" leads to the x.png written
        // there. That file is a real picture, and a refusal can't be put down to a missing one.
        const QString folder = m_dir->filePath("mods/dev");
        writeFile(folder + "/logo.png", png(16));
        writeFile(m_dir->filePath("x.png"), png(16));
        // Made after logo.png, since the link needs the mod's folder to exist. It points to the
        // temporary folder, so "linked/x.png" looks like a path inside the mod but ends at the
        // same outer file.
        QVERIFY(QFile::link(m_dir->path(), folder + "/linked"));
        const QImage icon = runRead([&] { return ModUtils::readIcon(folder, ResourceType::FOLDER, iconFile); });
        QCOMPARE(!icon.isNull(), shown);
    }

private:
    std::optional<QTemporaryDir> m_dir;
    std::optional<PixmapCache> m_cache;
    // Declared after m_cache so that it is destroyed first, in the same order that cleanup
    // follows.
    std::optional<Installed<PixmapCache>::Scope> m_installed;
};

QUILL_GUI_TEST(ModTest)
#include "ModTest.moc"
