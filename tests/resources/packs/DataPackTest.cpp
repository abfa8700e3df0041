/*
 * Checks how packs judge, order, describe and filter themselves by pack format, and how data and
 * texture packs keep their image in the pixmap cache. The format tests build a pack with
 * makePack() and compare its answers with expected ones; a format of zero there stands for one
 * that is not set. The image tests rely on the PixmapCache that init() installs and cleanup()
 * takes away again around each row. An evicted image comes back in steps: image() returns null,
 * imageRead() hands out the read to run, and setImage() stores what that read found.
 */
#include <QBuffer>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "FixtureRecord.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "base/Installed.h"
#include "resources/PixmapCache.h"
#include "resources/packs/DataPack.h"
#include "resources/packs/ResourcePack.h"
#include "resources/packs/ShaderPack.h"
#include "resources/packs/TexturePack.h"
#include "resources/packs/WorldSave.h"
#include "util/MainThreadCheck.h"

namespace {
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pack comes back as a DataPack even when it is a ResourcePack, so one test body covers both
// kinds and the overridden behaviour decides the result. Leaving out min and max gives 0.0 for
// both, which means the pack has no range.
std::unique_ptr<DataPack> makePack(bool resourcePack, int packFormat, PackFormat min = {0, 0}, PackFormat max = {0, 0})
{
    std::unique_ptr<DataPack> pack(resourcePack ? new ResourcePack() : new DataPack());
    pack->setPackFormat(packFormat, min, max);
    return pack;
}
}  // namespace

class DataPackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The cache has to exist first, since the scope is given its address.
        m_cache.emplace();
        m_installed.emplace(&*m_cache);
        // QPixmapCache is shared by the whole process, so pixmaps left by an earlier test or row
        // would otherwise still be found here.
        QPixmapCache::clear();
    }
    void cleanup()
    {
        // The scope goes before the cache it points to; the other way round, a destroyed cache
        // would stay installed for a moment.
        m_installed.reset();
        m_cache.reset();
    }

    void validity_data()
    {
        QTest::addColumn<int>("packFormat");
        QTest::addColumn<PackFormat>("min");
        QTest::addColumn<PackFormat>("max");
        QTest::addColumn<bool>("valid");
        QTest::newRow("nothing") << 0 << PackFormat{0, 0} << PackFormat{0, 0} << false;
        // A major of 0 means unset whatever the minor says, so 0.5 is no upper end and the range
        // 1.0 to 0.5 does not make the pack valid.
        QTest::newRow("highest major 0") << 0 << PackFormat{1, 0} << PackFormat{0, 5} << false;
        QTest::newRow("both majors") << 0 << PackFormat{1, 0} << PackFormat{2, 0} << true;
        QTest::newRow("pack format only") << 15 << PackFormat{0, 0} << PackFormat{0, 0} << true;
    }
    void validity()
    {
        QFETCH(int, packFormat);
        QFETCH(PackFormat, min);
        QFETCH(PackFormat, max);
        QFETCH(bool, valid);
        QCOMPARE(makePack(false, packFormat, min, max)->valid(), valid);
        QCOMPARE(makePack(true, packFormat, min, max)->valid(), valid);
    }

    void otherKindsValidity()
    {
        TexturePack texture;
        QVERIFY(!texture.valid());
        // One space is enough: the description is not trimmed before it is judged.
        texture.setDescription(" ");
        QVERIFY(texture.valid());
        ShaderPack shader;
        QVERIFY(!shader.valid());
        shader.setPackFormat(ShaderPackFormat::VALID);
        QVERIFY(shader.valid());
        for (const WorldSaveFormat format : {WorldSaveFormat::SINGLE, WorldSaveFormat::MULTI}) {
            WorldSave save;
            QVERIFY(!save.valid());
            save.setSaveFormat(format);
            QVERIFY(save.valid());
        }
    }

    void comparesByPackFormatOnly()
    {
        const auto high = makePack(false, 15);
        // The range of 90 to 99 lies far above 15, yet this pack must sort below the other one,
        // because 10 is compared with 15 and the range is ignored. Likewise 12 equals 12 below,
        // although one of the two has a range.
        const auto low = makePack(false, 10, {90, 0}, {99, 0});
        const auto same = makePack(false, 12);
        const auto alsoSame = makePack(false, 12, {4, 0}, {5, 0});
        QCOMPARE(high->compare(*low, SortType::PACK_FORMAT), 1);
        QCOMPARE(low->compare(*high, SortType::PACK_FORMAT), -1);
        QCOMPARE(same->compare(*alsoSame, SortType::PACK_FORMAT), 0);
    }

    void tables()
    {
        const PackFormatTable data = DataPack().mappings();
        const PackFormatTable resource = ResourcePack().mappings();
        // The majors 4 to 100 each have a row with minor 0, which makes 97 rows; the other 8 of
        // the 105 are rows with a minor of their own, such as 87.1. A row added to a table has to
        // be counted here too.
        QCOMPARE(data.size(), 105);
        QCOMPARE(resource.size(), 85);
        QCOMPARE(data.firstKey(), PackFormat(4, 0));
        QCOMPARE(data.lastKey(), PackFormat(100, 0));
        QCOMPARE(resource.firstKey(), PackFormat(1, 0));
        QCOMPARE(resource.lastKey(), PackFormat(83, 0));
        // These majors have no row in the resource table, so a resource pack of format 10 shows as
        // the bare number in packFormatText().
        for (const int gap : {10, 23, 27})
            QVERIFY(!resource.contains({gap, 0}));
        for (int major = 4; major <= 100; ++major)
            QVERIFY2(data.contains({major, 0}), qPrintable(QString::number(major)));
        // A row holds the first and the last version of its format. Neighbouring rows may share a
        // version: 87.0 ends with the one that 87.1 begins with.
        QCOMPARE(data.value({87, 0}).second.toString(), QString("1.21.9-pre1"));
        QCOMPARE(data.value({87, 1}).first.toString(), QString("1.21.9-pre1"));
        QCOMPARE(data.value({99, 2}).second.toString(), QString("26.1-snap9"));
        QCOMPARE(resource.value({81, 1}).first.toString(), QString("26.1-snap8"));
        QCOMPARE(resource.value({17, 0}).second.toString(), QString("1.20.2-pre1"));
        // The look-up answers 0.0 with an empty pair even when the table has a row for it, so an
        // unset format can never pick up versions.
        QVERIFY(DataPack::lookUp({0, 0}, {{{0, 0}, {Version("a"), Version("b")}}}).first.isEmpty());
    }

    // A pack format other than 0 decides the text alone: the number, followed by its versions if
    // the table has a row. The range is used when the pack format is 0, and then both ends need a
    // row of their own.
    void packFormatText_data()
    {
        QTest::addColumn<bool>("resourcePack");
        QTest::addColumn<int>("packFormat");
        QTest::addColumn<PackFormat>("min");
        QTest::addColumn<PackFormat>("max");
        QTest::addColumn<QString>("text");
        QTest::newRow("data 15") << false << 15 << PackFormat{0, 0} << PackFormat{0, 0} << "15 (1.20 - 1.20.1)";
        QTest::newRow("same first and last")
            << false << 9 << PackFormat{0, 0} << PackFormat{0, 0} << "9 (1.18.2 - 1.18.2)";
        // The same number means different versions in the two tables, so 34 is expected once for
        // each kind of pack.
        QTest::newRow("data 34") << false << 34 << PackFormat{0, 0} << PackFormat{0, 0} << "34 (24w10a - 24w10a)";
        QTest::newRow("resource 34") << true << 34 << PackFormat{0, 0} << PackFormat{0, 0} << "34 (1.21 - 1.21.1)";
        QTest::newRow("resource gap") << true << 10 << PackFormat{0, 0} << PackFormat{0, 0} << "10";
        QTest::newRow("data above") << false << 101 << PackFormat{0, 0} << PackFormat{0, 0} << "101";
        QTest::newRow("data below") << false << 3 << PackFormat{0, 0} << PackFormat{0, 0} << "3";
        QTest::newRow("negative") << false << -1 << PackFormat{0, 0} << PackFormat{0, 0} << "-1";
        QTest::newRow("pack format wins over range")
            << false << 15 << PackFormat{94, 1} << PackFormat{99, 3} << "15 (1.20 - 1.20.1)";
        // 101 is past the last row. The range has rows for both ends but is not used in its place.
        QTest::newRow("bare number despite range") << false << 101 << PackFormat{94, 1} << PackFormat{99, 3} << "101";
        // The versions run from the first one of the lower row to the last one of the upper row. A
        // minor is written only when it is not 0, hence 94.1 here but plain 65 in the next row.
        QTest::newRow("range with minors")
            << false << 0 << PackFormat{94, 1} << PackFormat{99, 3} << "[94.1 - 99.3] (1.21.11-pre4 - 26.1-snap10)";
        QTest::newRow("resource range") << true << 0 << PackFormat{65, 0} << PackFormat{69, 0}
                                        << "[65 - 69] (25w31a - 1.21.10)";
        // The row must match exactly: 83.0 is in the table, but 83.2 does not fall back to it.
        QTest::newRow("minor without row") << false << 0 << PackFormat{83, 2} << PackFormat{88, 0} << "Unrecognized";
        QTest::newRow("resource minor without row")
            << true << 0 << PackFormat{65, 3} << PackFormat{69, 0} << "Unrecognized";
        QTest::newRow("highest major 0") << false << 0 << PackFormat{15, 0} << PackFormat{0, 0} << "Unrecognized";
        // One end without a row spoils the whole range: 15.0 is known, 101.0 is not.
        QTest::newRow("highest without row") << false << 0 << PackFormat{15, 0} << PackFormat{101, 0} << "Unrecognized";
        QTest::newRow("nothing") << false << 0 << PackFormat{0, 0} << PackFormat{0, 0} << "Unrecognized";
    }
    void packFormatText()
    {
        QFETCH(bool, resourcePack);
        QFETCH(int, packFormat);
        QFETCH(PackFormat, min);
        QFETCH(PackFormat, max);
        QFETCH(QString, text);
        QCOMPARE(makePack(resourcePack, packFormat, min, max)->packFormatStr(), text);
    }

    void filter_data()
    {
        QTest::addColumn<bool>("resourcePack");
        QTest::addColumn<int>("packFormat");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("passes");
        // The patterns are anchored to show that the number, the first version and the last
        // version are each matched alone. Against the joined text "15 (1.20 - 1.20.1)" none of the
        // first three would pass.
        QTest::newRow("number") << false << 15 << "^15$" << true;
        QTest::newRow("first version") << false << 15 << "^1\\.20$" << true;
        QTest::newRow("last version") << false << 15 << "^1\\.20\\.1$" << true;
        QTest::newRow("other table's version") << false << 34 << "^1\\.21$" << false;
        QTest::newRow("own table's version") << true << 34 << "^1\\.21\\.1$" << true;
        // An unset format can still be found by its number, though it has no versions to match.
        QTest::newRow("zero by number") << false << 0 << "^0$" << true;
        QTest::newRow("zero has no versions") << false << 0 << "1\\.2" << false;
    }
    void filter()
    {
        QFETCH(bool, resourcePack);
        QFETCH(int, packFormat);
        QFETCH(QString, pattern);
        QFETCH(bool, passes);
        QCOMPARE(makePack(resourcePack, packFormat)->applyFilter(QRegularExpression(pattern)), passes);
    }

    void storesImageOnceAndScalesOnRequest()
    {
        DataPack pack;
        pack.setImage(QImage::fromData(pngOf(128, 32)));
        // An image is stored scaled so that its shorter side is 64: 128 x 32 is doubled to 256 x
        // 64. An empty size asks for the stored image as it is.
        QCOMPARE(pack.image(QSize(0, 0)).size(), QSize(256, 64));
        // Expanding 256 x 64 to cover 32 x 32 halves it to 128 x 32, so the result may be larger
        // than the size asked for.
        QCOMPARE(pack.image(QSize(32, 32), Qt::KeepAspectRatioByExpanding).size(), QSize(128, 32));
        QCOMPARE(pack.image(QSize(64, 64), Qt::IgnoreAspectRatio).size(), QSize(64, 64));
        // A second image replaces the first entry instead of adding one.
        pack.setImage(QImage::fromData(pngOf(64, 64)));
        QCOMPARE(pack.image(QSize(0, 0)).size(), QSize(64, 64));
        // A pack that never had an image answers with a null pixmap.
        QVERIFY(DataPack().image(QSize(32, 32)).isNull());
    }

    void readsAnEvictedImageAgainOnThePool_data()
    {
        QTest::addColumn<bool>("texture");
        QTest::newRow("data pack") << false;
        QTest::newRow("texture pack") << true;
    }
    void readsAnEvictedImageAgainOnThePool()
    {
        QFETCH(bool, texture);
        QTemporaryDir dir;
        const QString folder = dir.filePath("pack");
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + "/pack.png", pngOf(16, 16));
        std::unique_ptr<Resource> resource;
        // The casts are valid because the same flag picks the type of the record created further
        // down; both have to change together.
        const auto image = [&](QSize size) {
            return texture ? static_cast<TexturePack&>(*resource).image(size)
                           : static_cast<DataPack&>(*resource).image(size);
        };
        const auto imageRead = [&] {
            return texture ? static_cast<TexturePack&>(*resource).imageRead()
                           : static_cast<DataPack&>(*resource).imageRead();
        };
        // What the pool runs, run here; its image goes to the pack as the model's queue hands it over.
        const auto runRead = [&] {
            // An empty function means that no read is wanted, which runRead() reports as false.
            const std::function<QImage()> read = imageRead();
            if (!read)
                return false;
            QImage found;
            {
                // The read touches the disk, which the main thread check would report here. The
                // allowance ends with this block, so setImage() runs under the usual check.
                const MainThreadCheck::AllowedHere allowed;
                found = read();
            }
            if (texture)
                static_cast<TexturePack&>(*resource).setImage(found);
            else
                static_cast<DataPack&>(*resource).setImage(found);
            return true;
        };
        if (texture) {
            auto* pack = newFixtureRecord<TexturePack>(folder);
            pack->setImage(QImage(8, 8, QImage::Format_ARGB32));
            resource.reset(pack);
        } else {
            auto* pack = newFixtureRecord<DataPack>(folder);
            pack->setImage(QImage(8, 8, QImage::Format_ARGB32));
            resource.reset(pack);
        }
        // While the pixmap is in the cache there is nothing to read.
        QVERIFY(!imageRead());
        // Emptying the cache stands in for an eviction under memory pressure.
        QPixmapCache::clear();
        {
            LogCapture log(true);
            // Dropped: the pack is not read here, and the eviction is told once.
            QVERIFY(image(QSize(0, 0)).isNull());
            QVERIFY(image(QSize(0, 0)).isNull());
            const QString kind = texture ? "Texture Pack" : "Data Pack";
            QCOMPARE(log.lines().filter(kind + " \"pack\" Had it's image evicted from the cache. reloading...").size(),
                     1);
            QVERIFY(runRead());
            // The 16 x 16 file was read and stored with sides of 64.
            QCOMPARE(image(QSize(0, 0)).size(), QSize(64, 64));
            QVERIFY(!imageRead());
        }
        // The file lost its image: one read, then none wanted.
        QFile::remove(folder + "/pack.png");
        QPixmapCache::clear();
        LogCapture log(true);
        QVERIFY(image(QSize(32, 32)).isNull());
        // The read is still handed out, because the pack cannot know beforehand that the file is
        // gone. Its null image goes to setImage() like any other result.
        QVERIFY(runRead());
        QVERIFY(log.contains("does not have a valid pack.png"));
        QVERIFY(image(QSize(32, 32)).isNull());
        // The failed read settles the matter; otherwise each later request for the image would
        // lead to another read of a missing file.
        QVERIFY(!imageRead());
        QCOMPARE(log.text().count("reloading..."), 1);
    }

private:
    std::optional<PixmapCache> m_cache;
    // Declared after the cache so that it is also destroyed before it, in the same order as in
    // cleanup().
    std::optional<Installed<PixmapCache>::Scope> m_installed;
};

QUILL_GUI_TEST(DataPackTest)
#include "DataPackTest.moc"
