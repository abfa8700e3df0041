/*
 * Checks the icon that ServersModel shows for a server read from servers.dat. The row's icon goes
 * into the file as Base64, the model reads it on being observed, and the decoration role is then
 * asked for twice. An icon that is too large or no image at all gives an empty QIcon but keeps the
 * server in the list.
 */
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "NbtBytes.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "servers/ServersModel.h"

namespace {
using namespace NbtBytes;

QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}  // namespace

// Server icons are painted with every repaint of the list; they are decoded once, and only when small.
class ServersModelIconTest : public QObject
{
    Q_OBJECT
private slots:
    void iconsAreDecodedOnceAndBounded_data()
    {
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<int>("side");
        QTest::newRow("the game's 64 pixels") << png(64) << 64;
        QTest::newRow("far larger than any icon") << png(2048) << 0;
        QTest::newRow("not an image") << QByteArray("garbage") << 0;
    }
    void iconsAreDecodedOnceAndBounded()
    {
        QFETCH(QByteArray, icon);
        QFETCH(int, side);
        QTemporaryDir dir;
        const QByteArray entry = stringTag("name", "A") + stringTag("ip", "a") + stringTag("icon", icon.toBase64());
        writeFile(dir.filePath("servers.dat"),
                  root(named(9, "servers") + QByteArray(1, 10) + i32(1) + entry + QByteArray(1, 0)));
        ServersModel model(dir.path(), {});
        QSignalSpy read(&model, &ServersModel::readFinished);
        model.setObserved(true);
        QVERIFY(read.wait(10000));
        QCOMPARE(model.rowCount(), 1);
        // The raw bytes are kept even when they are not shown as an icon.
        QCOMPARE(model.serverAt(0)->icon, icon);
        const auto shown = [&] { return model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>(); };
        const QIcon first = shown();
        // Equal cache keys mean that both requests got the same icon and not a second decoding.
        QCOMPARE(shown().cacheKey(), first.cacheKey());
        const QList<QSize> sizes = first.availableSizes();
        // An icon that was turned down has no sizes, which counts as side 0.
        QCOMPARE(sizes.isEmpty() ? 0 : sizes.first().width(), side);
    }
};

QUILL_GUI_TEST(ServersModelIconTest)
#include "ServersModelIconTest.moc"
