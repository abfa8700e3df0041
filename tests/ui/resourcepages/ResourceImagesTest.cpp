/*
 * Checks that row images are read off the main thread, scaled down, and fetched again after the
 * pixmap cache drops them. Each test writes a small archive, lets a folder model parse it, then
 * asks the model for its decoration as a view would. A null pixmap means the image is not there
 * yet, so the tests poll until it arrives. Captured log lines show whether disk work ran on the
 * main thread and how often a bad icon was reported.
 */
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <optional>

#include "ArchiveFixture.h"
#include "LogCapture.h"
#include "ResourcesParsed.h"
#include "TestRegistry.h"
#include "base/Installed.h"
#include "resources/DataPackFolderModel.h"
#include "resources/ModFolderModel.h"
#include "resources/PixmapCache.h"
#include "resources/TexturePackFolderModel.h"
#include "util/MainThreadCheck.h"

namespace {
// Encodes a square image in memory; with side 128 it is larger than the 32 by 32 the model hands
// out, so the scaling shows.
QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

enum class Kind { Mod, DataPack, TexturePack };

// One archive of the kind in `folder`, whose image entry holds `image`.
bool writeArchive(Kind kind, const QString& folder, const QByteArray& image)
{
    using ArchiveFixture::file;
    switch (kind) {
        case Kind::Mod:
            // The icon path in fabric.mod.json must equal the name of the image entry, or the mod
            // would point to an icon that is not in the archive.
            return ArchiveFixture::write(
                folder + "/iconic.jar",
                {file("fabric.mod.json", R"({"schemaVersion":1,"id":"iconic","version":"1","icon":"assets/i.png"})"),
                 file("assets/i.png", image)},
                "zip");
        case Kind::DataPack:
            return ArchiveFixture::write(
                folder + "/pack.zip", {file("pack.mcmeta", R"({"pack":{"pack_format":15}})"), file("pack.png", image)});
        case Kind::TexturePack:
            return ArchiveFixture::write(folder + "/pack.zip",
                                         {file("pack.txt", "Old times"), file("pack.png", image)});
    }
    // Reached only for a value outside the enum; each enumerator returns above.
    return false;
}

std::unique_ptr<ResourceFolderModel> modelOf(Kind kind, const QString& folder)
{
    switch (kind) {
        case Kind::Mod:
            return std::make_unique<ModFolderModel>(QDir(folder), nullptr, true, false);
        case Kind::DataPack:
            return std::make_unique<DataPackFolderModel>(folder, nullptr, true, false);
        case Kind::TexturePack:
            return std::make_unique<TexturePackFolderModel>(QDir(folder), nullptr, true, false);
    }
    return nullptr;
}

// Asks for row 0, column 1. The call is more than a look: for a mod whose icon is not loaded, it
// also requests the read.
QPixmap imageOf(const ResourceFolderModel& model)
{
    return model.data(model.index(0, 1), Qt::DecorationRole).value<QPixmap>();
}

QStringList diskWorkLines(const LogCapture& log)
{
    return log.lines().filter(MainThreadCheck::warning);
}
}  // namespace

// Lets Kind be stored in a test data column and fetched again. The macro specializes a template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class ResourceImagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        m_cache.emplace();
        // The scope refers to the cache, so it is built after it, and cleanup releases it first.
        m_installed.emplace(&*m_cache);
        // QPixmapCache is shared by the whole process; images left from an earlier test would hide
        // a missing read.
        QPixmapCache::clear();
    }
    void cleanup()
    {
        m_installed.reset();
        m_cache.reset();
    }

    void imagesComeFromThePool_data()
    {
        QTest::addColumn<Kind>("kind");
        // A mod's icon is first read when its row is painted; a pack's image comes with its parse.
        QTest::addColumn<bool>("firstPaintReads");
        QTest::newRow("mod") << Kind::Mod << true;
        QTest::newRow("data pack") << Kind::DataPack << false;
        QTest::newRow("texture pack") << Kind::TexturePack << false;
    }
    void imagesComeFromThePool()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, firstPaintReads);
        const QString folder = m_dir->filePath("folder");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeArchive(kind, folder, png(128)));
        const std::unique_ptr<ResourceFolderModel> model = modelOf(kind, folder);
        QVERIFY(resourcesParsed(*model));
        QCOMPARE(model->rowCount(), 1);

        // Capturing starts after the parse, so only lines logged while images are asked for and
        // painted count.
        LogCapture log;
        // A mod gives null here and a pack already has its image, matching the firstPaintReads
        // column.
        QCOMPARE(imageOf(*model).isNull(), firstPaintReads);
        QTreeView view;
        view.setModel(model.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!imageOf(*model).isNull(), 10000);
        QCOMPARE(imageOf(*model).size(), QSize(32, 32));
        QCOMPARE(diskWorkLines(log), QStringList());

        // Dropped by the cache: the row shows nothing until the pool has read the image again.
        QPixmapCache::clear();
        QVERIFY(imageOf(*model).isNull());
        // Nothing else is sure to repaint the row after the clear, so a paint is requested to ask
        // for the image.
        view.viewport()->update();
        QTRY_VERIFY_WITH_TIMEOUT(!imageOf(*model).isNull(), 10000);
        QCOMPARE(diskWorkLines(log), QStringList());
    }

    void aRowIsReadOnceAtATime()
    {
        const QString folder = m_dir->filePath("mods");
        QVERIFY(QDir().mkpath(folder));
        // The entry exists but its bytes do not decode, so the read finishes without an image.
        QVERIFY(writeArchive(Kind::Mod, folder, "not an image"));
        ModFolderModel model(QDir(folder), nullptr, true, false);
        QVERIFY(resourcesParsed(model));
        LogCapture log;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Every paint asks again before the first read has landed.
        for (int paint = 0; paint < 5; ++paint)
            QVERIFY(imageOf(model).isNull());
        // Five requests must end in a single dataChanged; one read per paint would give more.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 10000);
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>({Qt::DecorationRole}));
        // An icon that cannot be read is not read again at each paint.
        QVERIFY(imageOf(model).isNull());
        // Gives a wrongly started second read time to land before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.lines().filter("does not have a valid icon").size(), 1);
    }

private:
    std::optional<QTemporaryDir> m_dir;
    std::optional<PixmapCache> m_cache;
    std::optional<Installed<PixmapCache>::Scope> m_installed;
};

QUILL_GUI_TEST(ResourceImagesTest)
#include "ResourceImagesTest.moc"
