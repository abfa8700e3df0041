/*
 * Feeds hand-built tag bytes to Nbt::read and checks the result, the error text or the bytes that
 * Nbt::write gives back. Helpers in the unnamed namespace assemble the inputs, so the expected
 * layout does not depend on the writer under test. Slots with a `_data` partner run once per row
 * that the partner adds. The memory tests go from inputs refused up front, through filtered reads
 * that only report the fit, to an allocation that really fails under a lowered process limit. The
 * last tests cover the string encoding alone, ending with a check by a Java program.
 */
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "NbtBytes.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/GZip.h"
#include "nbt/ModifiedUtf8.h"
#include "nbt/NbtIO.h"

#include <zlib.h>

namespace {
using namespace NbtBytes;
// Spaces in the text only group the digits: "C080 ED A0 BD" gives five bytes, matching the u16(5)
// written before it in everyType().
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One tag of every type under an unnamed root, laid out byte by byte.
QByteArray everyType()
{
    QByteArray b = named(10, "");
    b += named(1, "byte") + hex("FE");
    b += named(2, "short") + hex("8001");
    b += named(3, "int") + hex("00010203");
    b += named(4, "long") + hex("0102030405060708");
    b += named(5, "float") + hex("7FC00001");  // a NaN with a payload: its bits must survive
    b += named(6, "double") + hex("400921FB54442D18");
    b += named(7, "bytes") + i32(3) + hex("010203");
    b += named(8, "text") + u16(5) + hex("C080 ED A0 BD");  // NUL and half of a surrogate pair, as stored
    b += named(9, "list") + hex("03") + i32(2) + i32(7) + i32(-1);
    // An empty list may carry element type 0. The same type with a count of 5 is one of the
    // refused inputs further down.
    b += named(9, "empty") + hex("00") + i32(0);
    b += named(10, "inner") + named(8, "z") + u16(1) + "z" + named(8, "a") + u16(1) + "a" + hex("00");
    b += named(11, "ints") + i32(2) + i32(1) + i32(2);
    b += named(12, "longs") + i32(1) + hex("FFFFFFFFFFFFFFFF");
    b += hex("00");
    return b;
}

QByteArray zlibCompress(const QByteArray& data)
{
    // Goes in as the capacity of the buffer and comes back as the compressed length, so the resize
    // below cuts off the uninitialized rest.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
             uLong(data.size()));
    out.resize(qsizetype(size));
    return out;
}

// A root holding `lists` lists of `count` items of one type, each item `itemSize` zero bytes.
QByteArray manyItems(char type, qint32 count, int itemSize, int lists = 1)
{
    // `itemSize` must match the payload of `type`. For type 10 a single zero byte is an end tag,
    // so each item is an empty compound. The count is widened before the multiplication so that
    // large inputs do not overflow an int.
    QByteArray b = named(10, "");
    for (int list = 0; list < lists; ++list)
        b += named(9, "l") + QByteArray(1, type) + i32(count) + QByteArray(qsizetype(count) * itemSize, '\0');
    return b + hex("00");
}

// A root of `count` Byte members with empty names.
QByteArray manyMembers(int count)
{
    QByteArray b = named(10, "");
    // Each member takes four bytes: type, two for the zero name length, and the value. The extra
    // byte is the end of the root.
    b.reserve(b.size() + qsizetype(count) * 4 + 1);
    for (int i = 0; i < count; ++i)
        b += named(1, "") + hex("00");
    return b + hex("00");
}

// Long runs of zeros shrink to very little, so a row built with this is a small file that asks for
// a lot of memory.
QByteArray gzipOf(const QByteArray& data)
{
    QByteArray out;
    GZip::zip(data, out);
    return out;
}

// The process's mapped address space, from the kernel's account of it.
qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line reads like "VmSize: 2048 kB": dropping the seven characters of the label and
        // taking the first word gives 2048, times 1024 is 2097152 bytes. A result of -1 means the
        // figure could not be had.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

QByteArray nested(int depth)
{
    QByteArray b = named(10, "");
    // Starts at 1 because the root is the first level: a depth of 3 is the root, two compounds
    // inside it and three end bytes.
    for (int i = 1; i < depth; ++i)
        b += named(10, "c");
    for (int i = 0; i < depth; ++i)
        b += hex("00");
    return b;
}
}  // namespace

class NbtTest : public QObject
{
    Q_OBJECT
private slots:
    void readsEveryTypeAndWritesTheSameBytes()
    {
        const QByteArray data = everyType();
        const Nbt::ReadResult read = Nbt::read(data);
        QVERIFY2(read.root, qPrintable(read.error));
        QCOMPARE(read.compression, Nbt::Compression::None);
        const Nbt::Compound& root = read.root->compound;
        // The stored numbers are big-endian two's complement: FE is -2, and 8001 is 32769 - 65536
        // = -32767.
        QCOMPARE(*root.find("byte")->as<qint8>(), qint8(-2));
        QCOMPARE(*root.find("short")->as<qint16>(), qint16(-32767));
        QCOMPARE(*root.find("int")->as<qint32>(), 0x00010203);
        QCOMPARE(*root.find("long")->as<qint64>(), Q_INT64_C(0x0102030405060708));
        // Compared as bits, since a NaN is unequal even to itself and a float comparison would say
        // nothing about the payload.
        QCOMPARE(root.find("float")->as<Nbt::Float>()->bits, 0x7FC00001u);
        QCOMPARE(root.find("bytes")->as<Nbt::ByteArray>()->bytes, hex("010203"));
        QCOMPARE(root.find("list")->as<Nbt::List>()->items.size(), size_t(2));
        QCOMPARE(*root.find("list")->as<Nbt::List>()->items[1].as<qint32>(), -1);
        QCOMPARE(*root.find("longs")->as<Nbt::LongArray>(), Nbt::LongArray{-1});
        // The inner compound keeps its order, "z" before "a".
        QCOMPARE(root.find("inner")->compound()->entries.front().name, QByteArray("z"));
        // C080 is the two-byte form of NUL, and ED A0 BD holds 0xD000 + 0x800 + 0x3D = 0xD83D, a
        // surrogate that must survive without its other half.
        QCOMPARE(*root.find("text")->text(), QString(QChar(0)) + QChar(0xD83D));

        const std::optional<QByteArray> written = Nbt::write(*read.root);
        QVERIFY(written);
        // Hex on both sides makes a mismatch readable in the test's output.
        QCOMPARE(written->toHex(' '), data.toHex(' '));
    }

    void detectsCompression_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("compressionValue");
        QByteArray gzipped;
        QVERIFY(GZip::zip(everyType(), gzipped));
        QTest::newRow("plain") << everyType() << int(Nbt::Compression::None);
        QTest::newRow("gzip") << gzipped << int(Nbt::Compression::Gzip);
        QTest::newRow("zlib") << zlibCompress(everyType()) << int(Nbt::Compression::Zlib);
    }
    void detectsCompression()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, compressionValue);
        const auto compression = Nbt::Compression(compressionValue);
        const Nbt::ReadResult read = Nbt::read(data);
        QVERIFY2(read.root, qPrintable(read.error));
        QCOMPARE(read.compression, compression);
        QCOMPARE(*Nbt::write(*read.root), everyType());
        // The second round goes through the same compression but compares the tags after reading
        // them back, not the compressed bytes, because equal data may be compressed in different
        // ways.
        const std::optional<QByteArray> again = Nbt::write(*read.root, compression);
        QVERIFY(again);
        QCOMPARE(Nbt::read(*again).compression, compression);
        QCOMPARE(*Nbt::write(*Nbt::read(*again).root), everyType());
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("root is an int") << (named(3, "") + i32(1));
        QTest::newRow("no end of the root") << named(10, "");
        QTest::newRow("name longer than the data") << (named(10, "") + QByteArray(1, 8) + u16(500) + "ab");
        QTest::newRow("negative array length") << (named(10, "") + named(7, "b") + i32(-1) + hex("00"));
        // At four bytes per int this count stands for 2^32 bytes, which wraps to 0 in 32-bit
        // arithmetic, so the length check has to be made in a wider type.
        QTest::newRow("array length beyond the data") << (named(10, "") + named(11, "i") + i32(1 << 30) + hex("00"));
        QTest::newRow("list length beyond the data")
            << (named(10, "") + named(9, "l") + hex("0A") + i32(0x7FFFFFFF) + hex("00"));
        QTest::newRow("items without a type") << (named(10, "") + named(9, "l") + hex("00") + i32(5) + hex("00"));
        QTest::newRow("unknown tag type") << (named(10, "") + named(13, "x") + hex("00"));
        // Refused although the list has no items: 0D is 13, one past the highest type that
        // everyType() uses.
        QTest::newRow("unknown list type") << (named(10, "") + named(9, "l") + hex("0D") + i32(0) + hex("00"));
        QTest::newRow("nested too deep") << nested(Nbt::MaxDepth + 1);
        QTest::newRow("broken gzip") << hex("1F8B 0800 0000 0000 00FF 0102");
        QByteArray bomb;
        // One byte over the cap. The compressed input is tiny, so the limit has to be applied to
        // what comes out of the inflater.
        QVERIFY(GZip::zip(QByteArray(Nbt::MaxInflatedSize + 1, '\0'), bomb));
        QTest::newRow("inflates beyond the cap") << bomb;
    }
    void refusesBadInput()
    {
        QFETCH(QByteArray, data);
        const Nbt::ReadResult read = Nbt::read(data);
        QVERIFY(!read.root);
        QVERIFY(!read.error.isEmpty());
    }

    void refusesWhatWouldTakeTooMuchMemory_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("60 million one-byte items in a small gzip file") << gzipOf(manyItems(1, 60'000'000, 1));
        QTest::newRow("10 million empty compounds") << gzipOf(manyItems(10, 10'000'000, 1));
        QTest::newRow("3 million members of one compound") << manyMembers(3'000'000);
        // The budget is shared by the whole file: at the 160 MB named further down for 4,000,000
        // items, the two lists together need about 320 MB.
        QTest::newRow("two lists that would each fit alone") << gzipOf(manyItems(1, 4'000'000, 1, 2));
    }
    void refusesWhatWouldTakeTooMuchMemory()
    {
        QFETCH(QByteArray, data);
        const Nbt::ReadResult read = Nbt::read(data);
        QVERIFY(!read.root);
        // The text is checked so that a refusal for some other reason, such as a malformed length,
        // does not pass for a memory refusal.
        QVERIFY2(read.error.contains("bytes of memory"), qPrintable(read.error));
        QVERIFY(!read.wholeFits);
    }

    void readsWhatFitsTheBudget()
    {
        const Nbt::ReadResult list = Nbt::read(gzipOf(manyItems(1, 1'000'000, 1)));
        QVERIFY2(list.root, qPrintable(list.error));
        QCOMPARE(list.root->compound.find("l")->as<Nbt::List>()->items.size(), size_t(1'000'000));
        const Nbt::ReadResult members = Nbt::read(manyMembers(200'000));
        QVERIFY2(members.root, qPrintable(members.error));
        // All these members have the same empty name, so the count also shows that the reader
        // keeps duplicates as separate entries.
        QCOMPARE(members.root->compound.entries.size(), size_t(200'000));
    }

    // A reader that keeps a few tags reads a file that would not fit whole, and learns that it would not.
    void aFilteredReadTellsWhetherTheWholeFits_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("wholeFits");
        QTest::newRow("60 million one-byte items") << gzipOf(manyItems(1, 60'000'000, 1)) << false;
        QTest::newRow("10 million empty compounds") << gzipOf(manyItems(10, 10'000'000, 1)) << false;
        QTest::newRow("3 million members") << manyMembers(3'000'000) << false;
        QTest::newRow("two lists that would each fit alone") << gzipOf(manyItems(1, 4'000'000, 1, 2)) << false;
        QTest::newRow("a million one-byte items") << gzipOf(manyItems(1, 1'000'000, 1)) << true;
        QTest::newRow("200000 members") << manyMembers(200'000) << true;
    }
    void aFilteredReadTellsWhetherTheWholeFits()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, wholeFits);
        // The filter turns down each path it is asked about, so the read succeeds with an empty
        // root. The reader must still count what it skips, or `wholeFits` would be true for the
        // large rows.
        const Nbt::ReadResult filtered = Nbt::read(data, [](const QList<QByteArrayView>&) { return false; });
        QVERIFY2(filtered.root, qPrintable(filtered.error));
        QVERIFY(filtered.root->compound.entries.empty());
        QCOMPARE(filtered.wholeFits, wholeFits);
        // The whole read agrees.
        QCOMPARE(bool(Nbt::read(data).root), wholeFits);
    }

    // Within the budget the memory may still run out; the reader says so instead of ending the process.
    void aFailedAllocationIsAnError()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizers' allocators do not fail the way the system's does");
#endif
        // Built before the measurement, so its own 4 MB already count as in use and do not eat
        // into the headroom granted below.
        const QByteArray data = manyItems(1, 4'000'000, 1);
        const qint64 inUse = addressSpaceInUse();
        QVERIFY(inUse > 0);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_AS, &old), 0);
        // Room for what is already there and a little more, far from the 160 MB the items take.
        rlimit tight = old;
        // 48 << 20 is 48 MiB on top of the current use. Only the soft limit is lowered; the hard
        // one stays, which is what allows the old value to be put back without privileges.
        tight.rlim_cur = rlim_t(inUse + (qint64(48) << 20));
        if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < tight.rlim_cur)
            QSKIP("the address space is already limited below what the test needs");
        QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
        const Nbt::ReadResult read = Nbt::read(data);
        // Restored before any check on the result: a failing QVERIFY returns at once and would
        // leave the tests that follow under the tight limit.
        QCOMPARE(setrlimit(RLIMIT_AS, &old), 0);
        QVERIFY(!read.root);
        // The exact text tells a failed allocation from a refusal by the budget, which speaks of
        // "bytes of memory".
        QCOMPARE(read.error, QStringLiteral("There is not enough memory to read the tags"));
    }

    void acceptsNestingUpToTheLimit()
    {
        // Together with the refused MaxDepth + 1 row this pins the limit from both sides. The
        // writer has to manage the same depth.
        const Nbt::ReadResult read = Nbt::read(nested(Nbt::MaxDepth));
        QVERIFY2(read.root, qPrintable(read.error));
        QCOMPARE(*Nbt::write(*read.root), nested(Nbt::MaxDepth));
    }

    void writerRefusesWhatTheFormatCannotHold_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("long name") << 0;
        QTest::newRow("mixed list") << 1;
    }
    void writerRefusesWhatTheFormatCannotHold()
    {
        QFETCH(int, shape);
        Nbt::Root root;
        if (shape == 0) {
            // A name's length is stored in two bytes, so 65535 is the most it can be, and 70000
            // letters encode to 70000 bytes.
            root.compound.set(QString(70000, 'n'), Nbt::Tag(qint8(1)));
        } else {
            // A list stores one element type for all its items, so a Byte and an Int cannot share
            // it.
            Nbt::List list;
            list.items.emplace_back(qint8(1));
            list.items.emplace_back(qint32(1));
            root.compound.set("l", Nbt::Tag(std::move(list)));
        }
        QVERIFY(!Nbt::write(root));
    }

    void modifiedUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("ascii") << QStringLiteral("abc") << hex("616263");
        QTest::newRow("nul") << QString(QChar(0)) << hex("C080");
        QTest::newRow("e acute") << QStringLiteral("é") << hex("C3A9");
        QTest::newRow("euro") << QStringLiteral("€") << hex("E282AC");
        // The character is the pair D83D DE00, and each half is encoded as its own three bytes,
        // six in all instead of the four of standard UTF-8.
        QTest::newRow("emoji as two surrogates") << QStringLiteral("😀") << hex("EDA0BD EDB880");
    }
    void modifiedUtf8()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(Nbt::encodeModifiedUtf8(text).toHex(' '), encoded.toHex(' '));
        QCOMPARE(Nbt::decodeModifiedUtf8(encoded), text);
    }

    void decodesStandardUtf8AndMalformedBytes()
    {
        // Decoding is more lenient than encoding: the four-byte form is accepted here though the
        // encoder does not produce it for the same character.
        QCOMPARE(Nbt::decodeModifiedUtf8(hex("F09F9880")), QStringLiteral("😀"));
        // C3 announces a second byte, but 62 is not a continuation. Only C3 is replaced, and the
        // "b" is read as itself rather than swallowed.
        QCOMPARE(Nbt::decodeModifiedUtf8(hex("61 C3 62")), QStringLiteral("a\uFFFDb"));
        QCOMPARE(Nbt::decodeModifiedUtf8(hex("F8 80")), QStringLiteral("\uFFFD\uFFFD"));
    }

    // The game reads names with Java's DataInput.readUTF, which refuses four-byte sequences.
    void javaReadsWhatIsWritten()
    {
        const QString java = QStandardPaths::findExecutable("java");
        if (java.isEmpty())
            QSKIP("java not installed");
        const QStringList names{QStringLiteral("plain"), QStringLiteral("Émoji 😀 world"), QString(QChar(0)) + "x"};
        QByteArray file;
        for (const QString& name : names) {
            const QByteArray bytes = Nbt::encodeModifiedUtf8(name);
            // readUTF takes a big-endian two-byte count of encoded bytes, not of characters,
            // followed by those bytes, so the records can simply follow one another.
            file += u16(int(bytes.size())) + bytes;
        }
        QTemporaryDir dir;
        writeFile(dir.filePath("names.bin"), file);
        QProcess process;
        process.start(java, {QStringLiteral(QUILL_TEST_DATA_DIR "/ReadUtf.java"), dir.filePath("names.bin")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // The program's output is expected as one line per name, with the UTF-16 units as four hex
        // digits each ("p" is 0070), which keeps NUL and surrogates intact on their way through a
        // text pipe.
        const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QStringList expected;
        for (const QString& name : names) {
            QStringList units;
            for (const QChar ch : name)
                units.append(QStringLiteral("%1").arg(ch.unicode(), 4, 16, QChar('0')));
            expected.append(units.join(' '));
        }
        QCOMPARE(lines, expected);
    }
};

QUILL_TEST(NbtTest)
#include "NbtTest.moc"
