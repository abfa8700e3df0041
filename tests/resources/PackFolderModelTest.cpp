/*
 * Runs the folder models for data, resource, texture and shader packs over folders in a temporary
 * directory and reads the outcome back through the Qt model interface. Most tests write packs
 * first, build a model on the folder, wait in resourcesParsed and then compare rows, cells and
 * headers. A pack that fails its parse leaves the rows, so the row names tell which packs were
 * accepted. The pixmap cache is shared state: it must be installed before a model loads images and
 * uninstalled before it is destroyed.
 */
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "ArchiveFixture.h"
#include "LogCapture.h"
#include "ResourcesParsed.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "base/Installed.h"
#include "resources/DataPackFolderModel.h"
#include "resources/PixmapCache.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/ShaderPackIndexMigrateTask.h"
#include "resources/TexturePackFolderModel.h"

namespace {
// Encodes the image in memory, so a test gets PNG bytes that decode without a fixture file on
// disk.
QByteArray pngFixture()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sorted, so a comparison depends on which packs are listed and not on the order of the rows.
QStringList names(const ResourceFolderModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.at(row).fileinfo().fileName());
    result.sort();
    return result;
}
}  // namespace

class PackFolderModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // files from the one before.
    void init()
    {
        // Emplacing over an engaged optional destroys the old QTemporaryDir first, which removes
        // that directory from disk.
        QVERIFY(m_dir.emplace().isValid());
        m_cache.emplace();
        m_installed.emplace(&*m_cache);
        // QPixmapCache is shared by the whole process and would otherwise carry pixmaps over from
        // an earlier test.
        QPixmapCache::clear();
    }
    void cleanup()
    {
        // The scope was given a pointer to the cache, so it has to end before the cache does.
        m_installed.reset();
        m_cache.reset();
    }

    // The models are built before their folders hold any pack; the files written further down are
    // picked up by the first parse.
    void columns()
    {
        DataPackFolderModel data(m_dir->filePath("d"), nullptr, true, true);
        ResourcePackFolderModel resource(QDir(m_dir->filePath("r")), nullptr, true, true);
        TexturePackFolderModel texture(QDir(m_dir->filePath("t")), nullptr, true, true);
        ShaderPackFolderModel shader(QDir(m_dir->filePath("s")), nullptr, true, true);
        QCOMPARE(data.columnCount(), 5);
        QCOMPARE(resource.columnCount(), 7);
        QCOMPARE(texture.columnCount(), 6);
        QCOMPARE(shader.columnCount(), 5);
        writeFile(m_dir->filePath("d/p/pack.mcmeta"), "{\"pack\": {\"pack_format\": 15}}");
        writeFile(m_dir->filePath("r/p/pack.mcmeta"), "{\"pack\": {\"pack_format\": 15}}");
        writeFile(m_dir->filePath("t/p/pack.txt"), "t");
        // A texture pack without an image would be dropped from the rows, and the row count below
        // would be 0.
        writeFile(m_dir->filePath("t/p/pack.png"), pngFixture());
        // The shader model is left out because no pack is written to its folder; only its column
        // count and id are compared.
        for (ResourceFolderModel* model : std::initializer_list<ResourceFolderModel*>{&data, &resource, &texture}) {
            QVERIFY(resourcesParsed(*model));
            QCOMPARE(model->rowCount(), 1);
        }
        QCOMPARE(QStringList({data.id(), resource.id(), texture.id(), shader.id()}),
                 QStringList({"datapacks", "resourcepacks", "texturepacks", "shaderpacks"}));
        for (ResourceFolderModel* model : std::initializer_list<ResourceFolderModel*>{&data, &resource, &texture}) {
            // A cell has no children in a table, so asking with a valid parent index gives 0
            // columns, whatever the count at the root.
            QCOMPARE(model->columnCount(model->index(0, 0)), 0);
            QVERIFY(!model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
            QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Image"));
        }
        // The same image column differs between models: data packs hint a width of 64, texture
        // packs give no hint.
        QCOMPARE(data.headerData(1, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(64, 0));
        QVERIFY(!texture.headerData(1, Qt::Horizontal, Qt::SizeHintRole).isValid());
        // Section numbers are not shared between models: texture packs have no format column, so
        // section 3 is already the date there.
        QCOMPARE(resource.headerData(3, Qt::Horizontal).toString(), QString("Pack Format"));
        QCOMPARE(texture.headerData(3, Qt::Horizontal).toString(), QString("Last Modified"));
    }

    // Covers a folder pack with an image, a zipped pack without one and a pack whose JSON stops
    // after the opening brace.
    void dataPackCells()
    {
        const QString folder = m_dir->filePath("datapacks");
        writeFile(folder + "/good/pack.mcmeta", "{\"pack\": {\"pack_format\": 15, \"description\": \"Fine\"}}");
        writeFile(folder + "/good/pack.png", pngFixture());
        writeFile(folder + "/broken/pack.mcmeta", "{");
        QVERIFY(ArchiveFixture::write(folder + "/zipped.zip",
                                      {ArchiveFixture::file("pack.mcmeta", "{\"pack\": {\"pack_format\": 34}}")}));
        DataPackFolderModel model(folder, nullptr, true, false);
        QVERIFY(resourcesParsed(model));
        // The pack whose metadata is refused leaves the rows.
        QCOMPARE(names(model), QStringList({"good", "zipped.zip"}));
        for (int row = 0; row < model.rowCount(); ++row) {
            // The cast is unchecked and relies on this model creating DataPack objects for its
            // rows.
            const auto& pack = static_cast<const DataPack&>(model.at(row));
            const bool good = pack.fileinfo().fileName() == "good";
            // The format is shown with the game versions it covers in the data pack table;
            // resource packs show another range for 34.
            QCOMPARE(model.data(model.index(row, 3)).toString(),
                     good ? QString("15 (1.20 - 1.20.1)") : QString("34 (24w10a - 24w10a)"));
            QCOMPARE(model.data(model.index(row, 3), Qt::ToolTipRole).toString(),
                     model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString());
            QCOMPARE(model.data(model.index(row, 2)).toString(), pack.name());
            QCOMPARE(model.data(model.index(row, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
            // Only "good" has a pack.png, so the zipped pack must give a null pixmap.
            QCOMPARE(model.data(model.index(row, 1), Qt::DecorationRole).value<QPixmap>().isNull(), !good);
            if (good)
                QCOMPARE(pack.description(), QString("Fine"));
        }
        // Two cells of one row count as one pack, and the pointer returned is the model's own
        // object, not a copy.
        const QList<DataPack*> selected = model.selectedDataPacks({model.index(0, 0), model.index(0, 2)});
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first(), &model.at(0));
    }

    // Format 34 reads "24w10a - 24w10a" for a data pack but "1.21 - 1.21.1" here, so the two
    // tables must stay separate.
    void resourcePackUsesItsOwnTable()
    {
        const QString folder = m_dir->filePath("resourcepacks");
        writeFile(folder + "/p/pack.mcmeta", "{\"pack\": {\"pack_format\": 34}}");
        ResourcePackFolderModel model(QDir(folder), nullptr, true, false);
        QVERIFY(resourcesParsed(model));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 3)).toString(), QString("34 (1.21 - 1.21.1)"));
        QCOMPARE(model.data(model.index(0, 5)).toString(), model.at(0).provider());
        QCOMPARE(model.data(model.index(0, 6)).toString(), model.at(0).sizeString());
    }

    // The text file alone is not enough in this model: the full parse also wants pack.png, so
    // "noimage" loses its row.
    void texturePackWithoutImageLeaves()
    {
        const QString folder = m_dir->filePath("texturepacks");
        writeFile(folder + "/noimage/pack.txt", "A pack");
        writeFile(folder + "/whole/pack.txt", "A pack");
        writeFile(folder + "/whole/pack.png", pngFixture());
        TexturePackFolderModel model(QDir(folder), nullptr, true, false);
        QVERIFY(resourcesParsed(model));
        QCOMPARE(names(model), QStringList({"whole"}));
        QCOMPARE(static_cast<const TexturePack&>(model.at(0)).description(), QString("A pack"));
        QVERIFY(!model.data(model.index(0, 1), Qt::DecorationRole).value<QPixmap>().isNull());
    }

    // The flag decides whether a.pw.toml already exists beside the packs when the one from the
    // .index folder is due to move there.
    void shaderPacksKeepMetadataBesideThem_data()
    {
        QTest::addColumn<bool>("recordBeside");
        QTest::newRow("records only in the old folder") << false;
        // A record on both sides never keeps the folder from listing.
        QTest::newRow("a record on both sides") << true;
    }
    // Records in .index move up beside the packs during the first update. With recordBeside set,
    // a.pw.toml keeps its text "beside" and a file under asideName appears; without it, the old
    // text "a" arrives and no such file is made. b.pw.toml has no rival and moves in both rows.
    void shaderPacksKeepMetadataBesideThem()
    {
        QFETCH(bool, recordBeside);
        const QString folder = m_dir->filePath("shaderpacks");
        if (recordBeside)
            writeFile(folder + "/a.pw.toml", "beside");
        writeFile(folder + "/.index/a.pw.toml", "a");
        writeFile(folder + "/.index/b.pw.toml", "b");
        // This file is no metadata record, yet it must not keep the .index folder from being
        // removed.
        writeFile(folder + "/.index/other.txt", "x");
        QVERIFY(ArchiveFixture::write(folder + "/good.zip", {ArchiveFixture::file("shaders/a.fsh", "x")}));
        // Without a shaders folder inside, this archive is refused and gets no row.
        QVERIFY(ArchiveFixture::write(folder + "/plain.zip", {ArchiveFixture::file("a.txt", "x")}));
        ShaderPackFolderModel model(QDir(folder), nullptr, true, false);
        QCOMPARE(model.indexDir().absolutePath(), QDir(folder).absolutePath());
        LogCapture log;
        QVERIFY(resourcesParsed(model));
        QCOMPARE(readFile(folder + "/a.pw.toml"), recordBeside ? QByteArray("beside") : QByteArray("a"));
        QCOMPARE(QFileInfo::exists(folder + "/" + ShaderPackIndexMigrateTask::asideName("a.pw.toml")), recordBeside);
        QCOMPARE(readFile(folder + "/b.pw.toml"), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(folder + "/.index"));
        QCOMPARE(names(model), QStringList({"good.zip"}));
        QVERIFY(static_cast<const ShaderPack&>(model.at(0)).valid());
    }

    // Destroys the model while pack parses are still pending, so a late result that touched the
    // model would be a use after free.
    void modelGoesWhileParsesRun()
    {
        const QString folder = m_dir->filePath("many");
        // Forty packs make it likely that some parses are unfinished when the model is destroyed.
        for (int i = 0; i < 40; ++i)
            writeFile(QString("%1/p%2/pack.mcmeta").arg(folder).arg(i), "{\"pack\": {\"pack_format\": 15}}");
        auto model = std::make_unique<DataPackFolderModel>(folder, nullptr, true, false);
        // The spy is connected before update() starts, so the signal cannot be missed.
        QSignalSpy finished(model.get(), &ResourceFolderModel::updateFinished);
        QVERIFY(model->update());
        QVERIFY(finished.wait(10000));
        QCoreApplication::processEvents();
        // Without pending parses the reset below would prove nothing, so the test fails here
        // instead of passing for the wrong reason.
        QVERIFY(model->hasPendingParseTasks());
        model.reset();
        // The parses end with the packs they hold, and nothing reaches the gone model.
        QTest::qWait(100);
        // Delivers whatever the parses queued in the meantime, now that the model is gone.
        QCoreApplication::processEvents();
    }

private:
    // Members are destroyed in reverse order, so the scope goes before the cache it points to, as
    // in cleanup().
    std::optional<QTemporaryDir> m_dir;
    std::optional<PixmapCache> m_cache;
    std::optional<Installed<PixmapCache>::Scope> m_installed;
};

QUILL_GUI_TEST(PackFolderModelTest)
#include "PackFolderModelTest.moc"
