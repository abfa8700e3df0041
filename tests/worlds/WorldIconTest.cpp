/*
 * Writes generated content to a temporary file and checks what WorldIcon::read makes of it.
 * Pictures within the bounds come back, scaled down if large, and whatever else is tried gives a
 * null image. The data rows vary the content of the file, while the last test varies the path: a
 * link, a missing file and a folder.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "util/MainThreadCheck.h"
#include "worlds/WorldIcon.h"

namespace {
QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}  // namespace

class WorldIconTest : public QObject
{
    Q_OBJECT
private slots:
    void readsWithinBounds_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("the game's icon") << pngBytes({64, 64}) << QSize(64, 64);
        QTest::newRow("a large one is scaled down, keeping its shape") << pngBytes({512, 256}) << QSize(128, 64);
        // This is 50,000 pixels against 131,072 in the accepted row above, so the area alone does
        // not explain the refusal; one side is 5000 long.
        QTest::newRow("announcing too many pixels") << pngBytes({5000, 10}) << QSize();
        // Trailing bytes do not stop a decoder, only the bound does.
        QTest::newRow("a file over the bound")
            << pngBytes({64, 64}) + QByteArray(WorldIcon::maxFileBytes, '\0') << QSize();
        QTest::newRow("no picture") << QByteArray("png") << QSize();
        QTest::newRow("empty") << QByteArray() << QSize();
    }
    void readsWithinBounds()
    {
        QFETCH(QByteArray, content);
        QFETCH(QSize, shown);
        QTemporaryDir dir;
        QFile file(dir.filePath("icon.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        const MainThreadCheck::AllowedHere readerUnderTest;
        const QImage image = WorldIcon::read(file.fileName());
        // A null QImage reports 0 by 0, which differs from the invalid QSize() used in the rows,
        // so null is mapped to QSize() first.
        QCOMPARE(image.isNull() ? QSize() : image.size(), shown);
        if (shown.isValid())
            QCOMPARE(image.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::green));
    }

    void neitherALinkNorAMissingFileIsRead()
    {
        QTemporaryDir dir;
        QFile target(dir.filePath("elsewhere.png"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(pngBytes({64, 64}));
        target.close();
        const MainThreadCheck::AllowedHere readerUnderTest;
        // Reading the target directly shows that the picture is acceptable, so the null result
        // below comes from the link.
        QVERIFY(!WorldIcon::read(target.fileName()).isNull());
        QVERIFY(QFile::link(target.fileName(), dir.filePath("icon.png")));
        QVERIFY(WorldIcon::read(dir.filePath("icon.png")).isNull());
        QVERIFY(WorldIcon::read(dir.filePath("missing.png")).isNull());
        QVERIFY(WorldIcon::read(dir.path()).isNull());
    }
};

QUILL_TEST(WorldIconTest)
#include "WorldIconTest.moc"
