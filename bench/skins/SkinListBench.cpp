#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "accounts/MinecraftAccount.h"
#include "skins/SkinList.h"

// A rebuild of a skin library of 500 skins (index and folder scan, every file decoded, textures processed and
// previews drawn) against a plain loop that loads the same PNG files with QImage, in the same run.
// Target: the rebuild takes at most twice the plain loop's time.
namespace {
constexpr int skinCount = 500;
constexpr int rounds = 7;

// A 64x64 skin of noise in blocks, so the PNG decoder has real work, as with painted skins.
QImage noiseSkin(QRandomGenerator& random)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; y += 2)
        for (int x = 0; x < 64; x += 2) {
            const QRgb colour = qRgba(random.bounded(256), random.bounded(256), random.bounded(256),
                                      x >= 32 && y < 16 ? random.bounded(256) : 255);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    image.setPixel(x + dx, y + dy, colour);
        }
    return image;
}

double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}
}  // namespace

class SkinListBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rebuildOf500Skins()
    {
        QTemporaryDir dir;
        QRandomGenerator random(26);
        QStringList paths;
        for (int i = 0; i < skinCount; ++i) {
            const QString path = dir.filePath(QString("skin%1.png").arg(i, 3, 10, QChar('0')));
            QVERIFY(noiseSkin(random).save(path, "PNG"));
            paths << path;
        }
        auto account = MinecraftAccount::createBlankMSA();
        SkinList list(nullptr, dir.path(), account);
        QTRY_VERIFY_WITH_TIMEOUT(list.isLoaded(), 120000);
        QCOMPARE(list.rowCount(), skinCount);
        QSignalSpy rebuilt(&list, &SkinList::rebuilt);

        QList<qint64> plainNs;
        QList<qint64> rebuildNs;
        QElapsedTimer timer;
        // Interleaved rounds, so both meet the same page cache and machine load.
        for (int round = 0; round < rounds; ++round) {
            timer.start();
            qint64 pixels = 0;
            for (const QString& path : std::as_const(paths))
                pixels += QImage(path).width();
            plainNs << timer.nsecsElapsed();
            QCOMPARE(pixels, qint64(64) * skinCount);

            timer.start();
            list.update();
            QVERIFY(rebuilt.wait(120000));
            rebuildNs << timer.nsecsElapsed();
            QCOMPARE(list.rowCount(), skinCount);
        }
        const double plain = median(plainNs);
        const double rebuild = median(rebuildNs);
        qInfo().noquote() << QString("plain QImage loop %1 ms, library rebuild %2 ms, ratio %3")
                                 .arg(plain / 1e6, 0, 'f', 2)
                                 .arg(rebuild / 1e6, 0, 'f', 2)
                                 .arg(rebuild / plain, 0, 'f', 2);
        QVERIFY2(rebuild <= 2 * plain, "the rebuild takes more than twice the plain loop");
    }
};

QTEST_GUILESS_MAIN(SkinListBench)
#include "SkinListBench.moc"
