/*
 * Checks which text entries PngText::find reads from PNG bytes and when it gives a null string.
 * Some inputs are written by Qt's own PNG writer; others are put together from a signature and
 * hand-made chunks, to get orders and lengths that Qt would not write.
 */
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTest>

#include "TestRegistry.h"
#include "util/PngText.h"

namespace {
// A PNG as Qt writes it, with the given text entries.
QByteArray pngWithTexts(const QList<std::pair<QString, QString>>& texts)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (const auto& [key, value] : texts)
        image.setText(key, value);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return bytes;
}

// Lays out a chunk as a four-byte length with the highest byte first, then the type, the data and
// four zero bytes in the place of the checksum. Ten bytes of data give the length 00 00 00 0a. The
// "yes" row is found with these zeros, so the lookup must not depend on a correct checksum.
QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out;
    const quint32 length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((length >> shift) & 0xff));
    return out + type + data + QByteArray(4, '\0');
}
}  // namespace

class PngTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsTheNamedEntry_data()
    {
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QString>("expected");
        // The "Other" entry means the search has to step past an entry that does not match.
        const QByteArray stamped = pngWithTexts({{"Other", "x"}, {"Stamp", "key:1.2.3\nabc:0:0"}});
        const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
        QTest::newRow("written by Qt, line break kept") << stamped << "key:1.2.3\nabc:0:0";
        const QString longStamp = "user-icon:1.2.3\n" + QString(40, 'f') + ":1734567890123:123456";
        // Qt compresses longer texts; those are not read.
        QTest::newRow("compressed entry") << pngWithTexts({{"Stamp", longStamp}}) << QString();
        QTest::newRow("no such entry") << pngWithTexts({{"Other", "x"}}) << QString();
        // Two bytes of the value remain, yet the result is null and not the partial "ke".
        QTest::newRow("cut inside the entry") << stamped.left(stamped.indexOf("key:") + 2) << QString();
        // The explicit length is needed because the literal contains a zero byte, at which the
        // constructor would otherwise stop.
        QTest::newRow("not a png") << QByteArray("Stamp\0value", 11) << QString();
        // The search does not go past the image data, so an entry behind it counts as absent.
        QTest::newRow("entry after the image data")
            << signature + chunk("IDAT", "zz") + chunk("tEXt", QByteArray("Stamp\0late", 10)) << QString();
        // The chunk claims 0x7fffffff bytes but only the five of "Stamp" follow.
        QTest::newRow("length past the end") << signature + QByteArray("\x7f\xff\xff\xfftEXtStamp", 13) << QString();
        // "Stamps" begins with the wanted keyword but has to be passed over in favour of the exact
        // one after it.
        QTest::newRow("keyword only as a prefix")
            << signature + chunk("tEXt", QByteArray("Stamps\0no", 9)) + chunk("tEXt", QByteArray("Stamp\0yes", 9))
            << "yes";
    }
    void findsTheNamedEntry()
    {
        QFETCH(QByteArray, png);
        QFETCH(QString, expected);
        const QString found = PngText::find(png, "Stamp");
        QCOMPARE(found, expected);
        // QCOMPARE treats null and empty strings as equal, so this line checks separately that an
        // entry not found gives null.
        QCOMPARE(found.isNull(), expected.isNull());
    }
};

QUILL_TEST(PngTextTest)
#include "PngTextTest.moc"
