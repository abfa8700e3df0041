#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "SkinImages.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "skins/SkinModel.h"
#include "util/MainThreadCheck.h"

namespace {
struct Face
{
    QPoint position;
    QPoint offset;
    QSize size;
};

// The faces of the left leg and arm and the right ones they are mirrored from.
const Face oldLayoutFaces[] = {
    {{4, 16}, {16, 32}, {4, 4}},   {{8, 16}, {16, 32}, {4, 4}},    {{0, 20}, {24, 32}, {4, 12}},
    {{4, 20}, {16, 32}, {4, 12}},  {{8, 20}, {8, 32}, {4, 12}},    {{12, 20}, {16, 32}, {4, 12}},
    {{44, 16}, {-8, 32}, {4, 4}},  {{48, 16}, {-8, 32}, {4, 4}},   {{40, 20}, {0, 32}, {4, 12}},
    {{44, 20}, {-8, 32}, {4, 12}}, {{48, 20}, {-16, 32}, {4, 12}}, {{52, 20}, {-8, 32}, {4, 12}},
};

QString writeSkin(const QTemporaryDir& dir, const QString& name, const QImage& image)
{
    const QString path = dir.filePath(name);
    if (!SkinImages::write(path, image))
        return {};
    return path;
}
}  // namespace

class SkinModelTest : public QObject
{
    Q_OBJECT
    // The skin list decodes its files on the pool and renames them there; here the test makes skins from files
    // itself.
    MainThreadCheck::AllowedHere m_directCalls;

private slots:
    void oldLayoutGrowsWithMirroredLeftLimbs()
    {
        QTemporaryDir dir;
        const QImage old = SkinImages::patterned(64, 32);
        const SkinModel skin(writeSkin(dir, "old.png", old));
        QVERIFY(skin.isValid());
        const QImage texture = skin.getTexture();
        QCOMPARE(texture.size(), QSize(64, 64));
        QCOMPARE(texture.format(), QImage::Format_ARGB32);
        for (const Face& face : oldLayoutFaces) {
            const QPoint to = face.position + face.offset;
            for (int y = 0; y < face.size.height(); ++y)
                for (int x = 0; x < face.size.width(); ++x)
                    QCOMPARE(texture.pixel(to.x() + x, to.y() + y),
                             old.pixel(face.position.x() + face.size.width() - 1 - x, face.position.y() + y));
        }
        // The upper half is the old image itself.
        QCOMPARE(texture.pixel(10, 10), old.pixel(10, 10));
    }

    void hatOfTheOldLayout_data()
    {
        QTest::addColumn<int>("weakAlpha");
        QTest::addColumn<int>("hatAlpha");
        QTest::newRow("fully opaque quarter clears the hat") << 255 << 0;
        QTest::newRow("one pixel at 128 still counts as opaque") << 128 << 0;
        QTest::newRow("one pixel below 128 keeps the hat") << 127 << 255;
    }
    void hatOfTheOldLayout()
    {
        QFETCH(int, weakAlpha);
        QFETCH(int, hatAlpha);
        QTemporaryDir dir;
        QImage old = SkinImages::patterned(64, 32);
        old.setPixel(63, 31, qRgba(1, 2, 3, weakAlpha));
        const QImage texture = SkinModel(writeSkin(dir, "old.png", old)).getTexture();
        QCOMPARE(qAlpha(texture.pixel(40, 4)), hatAlpha);
        QCOMPARE(qAlpha(texture.pixel(63, 15)), hatAlpha);
        // Colours stay; the body row below the hat is made opaque again.
        QCOMPARE(qRed(texture.pixel(40, 4)), qRed(old.pixel(40, 4)));
        QCOMPARE(qAlpha(texture.pixel(40, 20)), 255);
    }

    void baseLayerIsOpaqueSecondLayerKeepsAlpha()
    {
        QTemporaryDir dir;
        QImage image = SkinImages::patterned();
        image.setPixel(9, 9, qRgba(10, 20, 30, 40));    // head
        image.setPixel(20, 50, qRgba(10, 20, 30, 40));  // left leg
        image.setPixel(41, 9, qRgba(10, 20, 30, 40));   // hat
        image.setPixel(5, 40, qRgba(10, 20, 30, 40));   // right trouser leg
        const QImage texture = SkinModel(writeSkin(dir, "s.png", image)).getTexture();
        QCOMPARE(texture.pixel(9, 9), qRgba(10, 20, 30, 255));
        QCOMPARE(texture.pixel(20, 50), qRgba(10, 20, 30, 255));
        QCOMPARE(qAlpha(texture.pixel(41, 9)), 40);
        QCOMPARE(qAlpha(texture.pixel(5, 40)), 40);
    }

    void validity_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::newRow("64x64") << SkinImages::png(SkinImages::patterned(64, 64)) << true;
        QTest::newRow("64x32") << SkinImages::png(SkinImages::patterned(64, 32)) << true;
        QTest::newRow("128x128") << SkinImages::png(SkinImages::patterned(128, 128)) << false;
        QTest::newRow("64x48") << SkinImages::png(SkinImages::patterned(64, 48)) << false;
        QTest::newRow("not an image") << QByteArray("\x89PNG but not really") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void validity()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QTemporaryDir dir;
        writeFile(dir.filePath("skin.png"), content);
        const SkinModel skin(dir.filePath("skin.png"));
        QCOMPARE(skin.isValid(), valid);
        // The preview exists whatever the file held.
        QCOMPARE(skin.getPreview().size(), QSize(36, 36));
    }

    void missingFileGivesATransparentPreview()
    {
        const SkinModel skin(QDir::temp().filePath("no-such-skin-file.png"));
        QVERIFY(!skin.isValid());
        QVERIFY(skin.getTexture().isNull());
        QCOMPARE(qAlpha(skin.getPreview().pixel(5, 5)), 0);
    }

    void indexRecords_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("capeId");
        QTest::addColumn<QString>("url");
        QTest::newRow("full record") << QJsonObject{{"name", "a"},
                                                    {"capeId", "c1"},
                                                    {"url", "https://x/y"},
                                                    {"model", "SLIM"}}
                                     << "a.png" << int(SkinModel::SLIM) << "c1"
                                     << "https://x/y";
        QTest::newRow("lower-case slim reads classic")
            << QJsonObject{{"name", "a"}, {"model", "slim"}} << "a.png" << int(SkinModel::CLASSIC) << ""
            << "";
        QTest::newRow("members of the wrong type read empty")
            << QJsonObject{{"name", "a"}, {"capeId", 5}, {"url", true}, {"model", 1}} << "a.png"
            << int(SkinModel::CLASSIC) << ""
            << "";
        QTest::newRow("no name") << QJsonObject{{"model", "SLIM"}} << ".png" << int(SkinModel::SLIM) << ""
                                 << "";
        QTest::newRow("a climbing name never leaves the folder")
            << QJsonObject{{"name", "../a"}} << ".png" << int(SkinModel::CLASSIC) << ""
            << "";
        QTest::newRow("a name with a separator")
            << QJsonObject{{"name", "sub/a"}} << ".png" << int(SkinModel::CLASSIC) << ""
            << "";
    }
    void indexRecords()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, fileName);
        QFETCH(int, model);
        QFETCH(QString, capeId);
        QFETCH(QString, url);
        QTemporaryDir root;
        const QDir folder(root.filePath("skins"));
        QVERIFY(QDir().mkpath(folder.path()));
        // Skins one folder up and one folder down, which a record must not reach.
        SkinImages::write(folder.absoluteFilePath("a.png"), SkinImages::patterned());
        SkinImages::write(root.filePath("a.png"), SkinImages::patterned());
        QVERIFY(QDir().mkpath(folder.absoluteFilePath("sub")));
        SkinImages::write(folder.absoluteFilePath("sub/a.png"), SkinImages::patterned());
        const SkinModel skin(folder, record);
        const QString expected =
            fileName == ".png" ? folder.absolutePath() + ".png" : folder.absoluteFilePath(fileName);
        QCOMPARE(skin.getPath(), expected);
        QCOMPARE(skin.isValid(), fileName != ".png");
        QCOMPARE(int(skin.getModel()), model);
        QCOMPARE(skin.getCapeId(), capeId);
        QCOMPARE(skin.getURL(), url);
    }

    void recordOfASkinWithoutCapeOrUrl()
    {
        QTemporaryDir dir;
        SkinModel skin(writeSkin(dir, "steve.png", SkinImages::patterned()));
        QCOMPARE(skin.toJSON(), (QJsonObject{{"name", "steve"}, {"capeId", ""}, {"url", ""}, {"model", "CLASSIC"}}));
        skin.setModel(SkinModel::SLIM);
        QCOMPARE(skin.toJSON().value("model").toString(), "SLIM");
    }

    void rename_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("free name") << "fresh" << true;
        QTest::newRow("name of an existing file") << "taken" << false;
        QTest::newRow("existing name in other letter case") << "TAKEN" << false;
        QTest::newRow("climbing name") << "../outside" << false;
        QTest::newRow("empty name") << "" << false;
    }
    void rename()
    {
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        QTemporaryDir dir;
        const QString path = writeSkin(dir, "skin.png", SkinImages::patterned());
        writeSkin(dir, "taken.png", SkinImages::filled(64, 64, Qt::red));
        SkinModel skin(path);
        // A case-sensitive file system has room for TAKEN.png; the check is then only for real clashes.
        const bool caseSensitive = !QFileInfo::exists(dir.filePath("TAKEN.png"));
        if (newName == "TAKEN" && caseSensitive)
            QSKIP("the file system tells letter cases apart");
        QCOMPARE(skin.rename(newName), renamed);
        QCOMPARE(skin.getPath(), renamed ? dir.filePath(newName + ".png") : path);
        QCOMPARE(QFileInfo::exists(path), !renamed);
        QCOMPARE(readFile(dir.filePath("taken.png")), SkinImages::png(SkinImages::filled(64, 64, Qt::red)));
        QVERIFY(!QFileInfo::exists(QFileInfo(dir.path()).absolutePath() + "/outside.png"));
    }

    void previewLaysTheSecondLayerOverTheFirst_data()
    {
        QTest::addColumn<int>("sleeveAlpha");
        QTest::addColumn<QRgb>("shown");
        QTest::newRow("transparent sleeve shows the arm") << 0 << qRgba(255, 0, 0, 255);
        QTest::newRow("half sleeve mixes") << 128 << qRgba(127, 0, 128, 255);
        QTest::newRow("opaque sleeve hides the arm") << 255 << qRgba(0, 0, 255, 255);
    }
    void previewLaysTheSecondLayerOverTheFirst()
    {
        QFETCH(int, sleeveAlpha);
        QFETCH(QRgb, shown);
        QTemporaryDir dir;
        QImage image = SkinImages::filled(64, 64, Qt::transparent);
        image.setPixel(44, 20, qRgba(255, 0, 0, 255));
        image.setPixel(44, 36, qRgba(0, 0, 255, sleeveAlpha));
        const QImage preview = SkinModel(writeSkin(dir, "s.png", image)).getPreview();
        const QRgb pixel = preview.pixel(0, 10);
        QCOMPARE(qAlpha(pixel), qAlpha(shown));
        QVERIFY2(qAbs(qRed(pixel) - qRed(shown)) <= 1 && qAbs(qBlue(pixel) - qBlue(shown)) <= 1,
                 qPrintable(QString::number(pixel, 16)));
        // Outside every piece the preview stays transparent.
        QCOMPARE(qAlpha(preview.pixel(17, 0)), 0);
    }

    void previewFollowsTheArmModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("frontArmX");
        QTest::addColumn<int>("backArmX");
        QTest::newRow("classic arms start at x 0 and 20") << int(SkinModel::CLASSIC) << 0 << 20;
        QTest::newRow("slim arms start at x 1 and 21") << int(SkinModel::SLIM) << 1 << 21;
    }
    void previewFollowsTheArmModel()
    {
        QFETCH(int, model);
        QFETCH(int, frontArmX);
        QFETCH(int, backArmX);
        QTemporaryDir dir;
        SkinModel skin(writeSkin(dir, "s.png", SkinImages::patterned()));
        skin.setModel(SkinModel::Model(model));
        const QImage preview = skin.getPreview();
        QCOMPARE(preview.size(), QSize(36, 36));
        const QImage texture = skin.getTexture();
        // The opaque sleeves cover the arms: the front one comes from x 44 of the texture, the back one from
        // x 52 (classic) or 51 (slim).
        QCOMPARE(preview.pixel(frontArmX, 10), texture.pixel(44, 36));
        QCOMPARE(preview.pixel(backArmX, 10), texture.pixel(model == int(SkinModel::SLIM) ? 51 : 52, 36));
        if (frontArmX == 1) {
            QCOMPARE(qAlpha(preview.pixel(0, 10)), 0);
            QCOMPARE(qAlpha(preview.pixel(20, 10)), 0);
        }
        // The hat covers the head at (4, 2) on the front and (24, 2) on the back.
        QCOMPARE(preview.pixel(4, 2), texture.pixel(40, 8));
        QCOMPARE(preview.pixel(24, 2), texture.pixel(56, 8));
    }
};

QUILL_GUI_TEST(SkinModelTest)
#include "SkinModelTest.moc"
