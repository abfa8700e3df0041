/*
 * Feeds small archives and folders to the readers that recognise and parse data packs, resource
 * packs, texture packs, shader packs and world saves. Most tests are driven by data rows: the
 * _data function lists entries and expected results, and the test writes them to a temporary
 * directory and calls process or validate. Processing fills a pack object and can report problems
 * in the log, which LogCapture lets the tests search; validation only answers yes or no. The two
 * can disagree about the same archive, so several tests state both answers. The readers are called
 * straight on the test thread, which needs the permission set up in init().
 */
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmapCache>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <optional>

#include "ArchiveFixture.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "base/Installed.h"
#include "platform/WorkPool.h"
#include "resources/DataPackUtils.h"
#include "resources/PixmapCache.h"
#include "resources/ResourceUtils.h"
#include "resources/ShaderPackUtils.h"
#include "resources/TexturePackUtils.h"
#include "resources/WorldSaveUtils.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

using ArchiveFixture::Entry;
using Entries = QList<ArchiveFixture::Entry>;
// Lets the list travel in a QVariant, as the data columns need. The macro specialises a template
// in the global namespace, so it stands outside the unnamed one.
Q_DECLARE_METATYPE(Entries)

namespace {
// A 4 by 4 image that decodes, in contrast to the junk bytes some rows use for pack.png.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps the text in an array because a JSON document is parsed here from an object or array at the
// top: "true" becomes "[true]" and item 0 is the bare value. Text that does not parse yields an
// undefined value.
QJsonValue jsonValue(const QByteArray& text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// Makes an archive count as a mod in identify(), even with pack files beside it.
const QByteArray fabricJson = "{\"schemaVersion\": 1, \"id\": \"m\", \"version\": \"1\"}";
}  // namespace

class PackReadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row too. The cache must exist before the scope that installs it, and
    // the permission comes last because nothing above it calls a reader.
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        m_cache.emplace();
        m_installed.emplace(&*m_cache);
        QPixmapCache::clear();
        // These tests run the readers themselves, on the test thread, as the pool would.
        m_readersRunHere.emplace();
    }
    void cleanup()
    {
        // Undoes init() in reverse, so the installed scope ends while the cache it points to is
        // still alive.
        m_readersRunHere.reset();
        m_installed.reset();
        m_cache.reset();
    }

    // The "read" column is the return value of the parse; the other columns are what the pack
    // holds afterwards, with 0 and {0, 0} for formats that were not taken. An empty "logged" means
    // the log is not checked, not that it must be empty.
    void metadata_data()
    {
        QTest::addColumn<QByteArray>("mcmeta");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("packFormat");
        QTest::addColumn<PackFormat>("min");
        QTest::addColumn<PackFormat>("max");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("logged");
        QTest::newRow("pack format") << QByteArray("{\"pack\": {\"pack_format\": 15, \"description\": \"x\"}}") << true
                                     << 15 << PackFormat{0, 0} << PackFormat{0, 0} << "x"
                                     << "";
        // Both notations work: the array [82, 0] gives 82.0 and the bare number 88 gives 88.0. The
        // missing description only causes a warning, and the read still succeeds.
        QTest::newRow("min and max") << QByteArray("{\"pack\": {\"min_format\": [82, 0], \"max_format\": 88}}") << true
                                     << 0 << PackFormat{82, 0} << PackFormat{88, 0} << ""
                                     << "Invalid component type!";
        // A number in quotes is not converted: the format stays 0, but the metadata still counts
        // as read.
        QTest::newRow("string format") << QByteArray("{\"pack\": {\"pack_format\": \"15\", \"description\": \"\"}}")
                                       << true << 0 << PackFormat{0, 0} << PackFormat{0, 0} << ""
                                       << "";
        // A fraction is not rounded to 15; it is treated like a missing number and leaves 0.
        QTest::newRow("fraction") << QByteArray("{\"pack\": {\"pack_format\": 15.5, \"description\": \"\"}}") << true
                                  << 0 << PackFormat{0, 0} << PackFormat{0, 0} << ""
                                  << "";
        // Text after the closing brace is tolerated, and the values before it are kept.
        QTest::newRow("garbage after") << QByteArray(
                                              "{\"pack\": {\"pack_format\": 4, \"description\": \"d\"}} trailing")
                                       << true << 4 << PackFormat{0, 0} << PackFormat{0, 0} << "d"
                                       << "";
        // Of [5, 2, 9] only the first two items are used, giving 5.2. The numeric description goes
        // through the component code and becomes the text "1.5".
        QTest::newRow("array items beyond two")
            << QByteArray("{\"pack\": {\"min_format\": [5, 2, 9], \"description\": 1.5}}") << true << 0
            << PackFormat{5, 2} << PackFormat{0, 0} << "1.5"
            << "";
        // Valid JSON without the expected structure fails with a different message from text that
        // does not parse at all, as the last row shows.
        QTest::newRow("no pack object") << QByteArray("{\"other\": {}}") << false << 0 << PackFormat{0, 0}
                                        << PackFormat{0, 0} << ""
                                        << "JsonException:";
        QTest::newRow("top-level array") << QByteArray("[1]") << false << 0 << PackFormat{0, 0} << PackFormat{0, 0}
                                         << ""
                                         << "JsonException:";
        QTest::newRow("syntax error") << QByteArray("{\"pack\": ") << false << 0 << PackFormat{0, 0} << PackFormat{0, 0}
                                      << ""
                                      << "Failed to parse JSON:";
    }
    void metadata()
    {
        QFETCH(QByteArray, mcmeta);
        QFETCH(bool, read);
        QFETCH(int, packFormat);
        QFETCH(PackFormat, min);
        QFETCH(PackFormat, max);
        QFETCH(QString, description);
        QFETCH(QString, logged);
        DataPack pack;
        LogCapture log;
        QCOMPARE(DataPackUtils::processMCMeta(&pack, QByteArray(mcmeta)), read);
        QCOMPARE(pack.packFormat(), packFormat);
        QCOMPARE(pack.minFormat(), min);
        QCOMPARE(pack.maxFormat(), max);
        QCOMPARE(pack.description(), description);
        // The level is part of the check: the text has to be logged as a warning. On failure the
        // captured log is printed.
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged, QtWarningMsg), qPrintable(log.text()));
    }

    // Pairs a text component with the exact HTML expected, so the order of styles and the nesting
    // of tags count as well.
    void components_data()
    {
        QTest::addColumn<QByteArray>("component");
        QTest::addColumn<QString>("html");
        QTest::newRow("string") << QByteArray("\"Hello\"") << "Hello";
        // Colour and weight share one span, colour first, whatever other styles are added.
        QTest::newRow("colour and bold") << QByteArray("{\"text\": \"Hi\", \"color\": \"gold\", \"bold\": true}")
                                         << "<span style=\"color: gold; font-weight: bold;\">Hi</span>";
        // An explicit false is written out as a normal font style, not treated as if the key were
        // absent.
        QTest::newRow("italic false") << QByteArray("{\"text\": \"x\", \"italic\": false}")
                                      << "<span style=\"font-style: normal;\">x</span>";
        // Underline passes from the parent to the object "c" in extra, but the bare string "b" is
        // output without it.
        QTest::newRow("inherited underline")
            << QByteArray("{\"text\": \"a\", \"underlined\": true, \"extra\": [\"b\", {\"text\": \"c\"}]}")
            << "<u>a</u>b<u>c</u>";
        QTest::newRow("strike outside underline")
            << QByteArray("{\"text\": \"a\", \"underlined\": true, \"strikethrough\": true}") << "<s><u>a</u></s>";
        // An address without a scheme is kept as a link unchanged.
        QTest::newRow("relative link")
            << QByteArray("{\"text\": \"x\", \"clickEvent\": {\"action\": \"open_url\", \"value\": \"page\"}}")
            << "<a href=\"page\">x</a>";
        // The ampersand in the query is escaped for the attribute, so b=2 arrives as &amp;b=2 in
        // the markup.
        QTest::newRow("web link") << QByteArray(
                                         "{\"text\": \"x\", \"clickEvent\": {\"action\": \"open_url\", \"value\": "
                                         "\"https://e.org/?a=1&b=2\"}}")
                                  << "<a href=\"https://e.org/?a=1&amp;b=2\">x</a>";
        QTest::newRow("empty link")
            << QByteArray("{\"text\": \"x\", \"clickEvent\": {\"action\": \"open_url\", \"value\": \"\"}}") << "x";
        // Only the text remains: a javascript address must not become a clickable link. The file
        // address in the next row is treated the same way.
        QTest::newRow("script link")
            << QByteArray(
                   "{\"text\": \"x\", \"clickEvent\": {\"action\": \"open_url\", \"value\": \"javascript:alert(1)\"}}")
            << "x";
        QTest::newRow("file link")
            << QByteArray("{\"text\": \"x\", \"clickEvent\": {\"action\": \"open_url\", \"value\": \"file:///x\"}}")
            << "x";
        QTest::newRow("other action")
            << QByteArray("{\"text\": \"x\", \"clickEvent\": {\"action\": \"run_command\", \"value\": \"/x\"}}") << "x";
        // Items of an array are joined in order, and the red of the first does not reach the
        // second.
        QTest::newRow("array") << QByteArray("[{\"text\": \"a\", \"color\": \"red\"}, \"b\"]")
                               << "<span style=\"color: red;\">a</span>b";
        // Text from a pack is escaped before it goes into the HTML, so tags in it are shown as
        // characters.
        QTest::newRow("markup is text") << QByteArray("\"<b>x\"") << "&lt;b&gt;x";
        // The quotes in the colour come out as &quot;, so the value cannot close the style
        // attribute and add an onclick of its own.
        QTest::newRow("colour stays in its attribute")
            << QByteArray("{\"text\": \"t\", \"color\": \"red;\\\" onclick=\\\"x\"}")
            << "<span style=\"color: red;&quot; onclick=&quot;x;\">t</span>";
        // Numbers are formatted with six significant digits, so 1234567 turns into exponent
        // notation.
        QTest::newRow("number") << QByteArray("1234567") << "1.23457e+06";
        QTest::newRow("bool") << QByteArray("true") << "true";
        QTest::newRow("empty array") << QByteArray("[]") << "";
    }
    void components()
    {
        QFETCH(QByteArray, component);
        QFETCH(QString, html);
        QCOMPARE(DataPackUtils::processComponent(jsonValue(component)), html);
    }

    // Both rows hold the same two entries and differ only in their order, yet only one of them can
    // be read.
    void archiveEntryOrderDecides_data()
    {
        QTest::addColumn<bool>("imageFirst");
        QTest::addColumn<bool>("read");
        QTest::newRow("corrupt image first") << true << false;
        QTest::newRow("metadata first") << false << true;
    }
    void archiveEntryOrderDecides()
    {
        QFETCH(bool, imageFirst);
        QFETCH(bool, read);
        const Entry meta =
            ArchiveFixture::file("pack.mcmeta", "{\"pack\": {\"pack_format\": 15, \"description\": \"d\"}}");
        const Entry image = ArchiveFixture::file("pack.png", "not an image");
        const QString path = m_dir->filePath("pack.zip");
        // The list order has to be the order inside the archive, as that is the whole difference
        // between the rows.
        QVERIFY(ArchiveFixture::write(path, imageFirst ? QList<Entry>{image, meta} : QList<Entry>{meta, image}));
        DataPack pack{QFileInfo(path)};
        LogCapture log;
        QCOMPARE(DataPackUtils::process(&pack, DataPackUtils::ProcessingLevel::Complete), read);
        // Once the metadata is in, a corrupt image costs only a warning and the pack is read. Met
        // first, the image makes the read fail, and the complaint is about pack.mcmeta although
        // that entry is valid.
        if (read) {
            QCOMPARE(pack.packFormat(), 15);
            QVERIFY(log.contains("does not have a valid pack.png"));
        } else {
            QVERIFY(log.contains("does not have a valid pack.mcmeta"));
        }
    }

    // Expected answers for validate(), which the test asks of the zip as a data pack, of the zip
    // as a resource pack and of the same files in a folder.
    void dataPackFiles_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("valid");
        const QByteArray meta = "{\"pack\": {\"pack_format\": 15, \"description\": \"d\"}}";
        QTest::newRow("metadata and image")
            << Entries{ArchiveFixture::file("pack.mcmeta", meta), ArchiveFixture::file("pack.png", pngBytes())} << true;
        // Metadata counts only at the top level of the archive or folder.
        QTest::newRow("metadata in a sub-folder") << Entries{ArchiveFixture::file("a/pack.mcmeta", meta)} << false;
        // Trailing spaces are valid JSON, so only the size can be refused here: the entry exceeds
        // the limit by the length of the metadata itself.
        QTest::newRow("oversized metadata")
            << Entries{ArchiveFixture::file("pack.mcmeta", meta + QByteArray(DataPackUtils::maxMetadataBytes, ' '))}
            << false;
        // processMCMeta accepts metadata that has a min_format alone, as the row with extra array
        // items shows, but validation turns such a pack down.
        QTest::newRow("only min format") << Entries{ArchiveFixture::file("pack.mcmeta",
                                                                         "{\"pack\": {\"min_format\": 82}}")}
                                         << false;
    }
    void dataPackFiles()
    {
        QFETCH(Entries, entries);
        QFETCH(bool, valid);
        const QString zip = m_dir->filePath("pack.zip");
        QVERIFY(ArchiveFixture::write(zip, entries));
        QCOMPARE(DataPackUtils::validate(QFileInfo(zip)), valid);
        QCOMPARE(DataPackUtils::validateResourcePack(QFileInfo(zip)), valid);
        // The same entries as a folder.
        const QString folder = m_dir->filePath("folder");
        for (const Entry& entry : entries)
            writeFile(folder + "/" + entry.name, entry.data);
        QCOMPARE(DataPackUtils::validate(QFileInfo(folder)), valid);
    }

    // The front-to-back walk reads only zips; any other archive is read through the general reader.
    void readsArchivesThatAreNoZips()
    {
        // The name still ends in .zip although the content is a gzip-compressed tar, so the suffix
        // cannot be what selects the reader.
        const QString path = m_dir->filePath("pack.zip");
        QVERIFY(ArchiveFixture::write(
            path,
            {ArchiveFixture::file("pack.mcmeta", "{\"pack\": {\"pack_format\": 15}}"),
             ArchiveFixture::file("pack.txt", "old"), ArchiveFixture::file("pack.png", pngBytes())},
            "ustar", "gzip"));
        DataPack pack{QFileInfo(path)};
        QVERIFY(DataPackUtils::process(&pack, DataPackUtils::ProcessingLevel::Complete));
        QCOMPARE(pack.packFormat(), 15);
        QVERIFY(!pack.image(QSize(0, 0)).isNull());
        // The archive carries the files of both kinds, so one fixture serves the data pack and the
        // texture pack reader.
        TexturePack texture{QFileInfo(path)};
        QVERIFY(TexturePackUtils::process(texture, TexturePackUtils::ProcessingLevel::Complete));
        QCOMPARE(texture.description(), QString("old"));
    }

    // A pack row is painted again and again: its scaled image is made once per size and image.
    void aPacksScaledImageIsMadeOncePerSizeAndImage()
    {
        // No file is written at this path; the image is set directly and nothing is read from
        // disk.
        TexturePack pack{QFileInfo(m_dir->filePath("tp.zip"))};
        QImage green(64, 64, QImage::Format_ARGB32);
        green.fill(Qt::green);
        pack.setImage(green);
        const QPixmap first = pack.image(QSize(32, 32));
        QCOMPARE(first.size(), QSize(32, 32));
        // Equal cache keys mean both calls returned the same pixmap data; scaling again would give
        // a new key.
        QCOMPARE(pack.image(QSize(32, 32)).cacheKey(), first.cacheKey());
        // Besides checking another size, this leaves a green 16 by 16 pixmap behind for the last
        // comparison to trip over.
        QCOMPARE(pack.image(QSize(16, 16)).size(), QSize(16, 16));
        QImage red(64, 64, QImage::Format_ARGB32);
        red.fill(Qt::red);
        pack.setImage(red);
        // Asks for the size already made from the green image. A red centre pixel shows that
        // setImage stopped the old scaled pixmap from being returned.
        QCOMPARE(pack.image(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::red));
    }

    // Quick stops at the metadata, while Complete also looks for pack.png. A missing image is a
    // warning for a data pack, not a failure.
    void dataPackFolderReadsImageOnlyWhenComplete()
    {
        const QString folder = m_dir->filePath("dp");
        writeFile(folder + "/pack.mcmeta", "{\"pack\": {\"pack_format\": 15}}");
        DataPack pack{QFileInfo(folder)};
        {
            // Has its own scope, so messages from the quick read cannot satisfy the check on the
            // complete one.
            LogCapture log;
            QVERIFY(DataPackUtils::process(&pack, DataPackUtils::ProcessingLevel::Quick));
            QVERIFY(!log.contains("pack.png"));
        }
        LogCapture log;
        QVERIFY(DataPackUtils::process(&pack, DataPackUtils::ProcessingLevel::Complete));
        QVERIFY(log.contains("Data pack at \"" + folder + "\" does not have a valid pack.png"));
        writeFile(folder + "/pack.png", pngBytes());
        QVERIFY(DataPackUtils::process(&pack, DataPackUtils::ProcessingLevel::Complete));
        // An empty size asks for the image without scaling to a target. The 4 by 4 PNG comes back
        // as 64 by 64, so it was enlarged when it was taken into the pack.
        QCOMPARE(pack.image(QSize(0, 0)).size(), QSize(64, 64));
    }

    // A path that is neither a folder nor an archive is refused with a message instead of being
    // opened.
    void plainFileIsNoPack()
    {
        writeFile(m_dir->filePath("a.txt"), "text");
        LogCapture log;
        QVERIFY(!DataPackUtils::validate(QFileInfo(m_dir->filePath("a.txt"))));
        QVERIFY(log.contains("Invalid type for data pack parse task!"));
        QVERIFY(!TexturePackUtils::validate(QFileInfo(m_dir->filePath("a.txt"))));
        QVERIFY(log.contains("Invalid type for resource pack parse task!"));
    }

    // "zipRead" is the result of a complete process() and "valid" that of validate(). They are
    // independent: an archive without text is read but not valid, and one with a corrupt image
    // after the text is valid but not fully read.
    void texturePacks_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("zipRead");
        QTest::addColumn<bool>("valid");
        const Entry text = ArchiveFixture::file("pack.txt", "A pack\nsecond line");
        const Entry image = ArchiveFixture::file("pack.png", pngBytes());
        const Entry corrupt = ArchiveFixture::file("pack.png", "junk");
        QTest::newRow("text and image") << Entries{text, image} << true << true;
        QTest::newRow("no text") << Entries{image} << true << false;
        // An empty pack.txt counts the same as none, as the description is what marks a texture
        // pack.
        QTest::newRow("empty text") << Entries{ArchiveFixture::file("pack.txt", ""), image} << true << false;
        QTest::newRow("text in a sub-folder") << Entries{ArchiveFixture::file("x/pack.txt", "t")} << true << false;
        // Validation already has its answer from the text, but the complete read goes on to the
        // image and fails there.
        QTest::newRow("corrupt image after text") << Entries{text, corrupt} << false << true;
        // With the junk image in front, the same two entries fail both ways.
        QTest::newRow("corrupt image before text") << Entries{corrupt, text} << false << false;
    }
    void texturePacks()
    {
        QFETCH(Entries, entries);
        QFETCH(bool, zipRead);
        QFETCH(bool, valid);
        const QString zip = m_dir->filePath("tp.zip");
        QVERIFY(ArchiveFixture::write(zip, entries));
        TexturePack pack{QFileInfo(zip)};
        QCOMPARE(TexturePackUtils::process(pack, TexturePackUtils::ProcessingLevel::Complete), zipRead);
        QCOMPARE(TexturePackUtils::validate(QFileInfo(zip)), valid);
        // Only rows that pass both ways have a description and an image to compare. The line break
        // in the text has to survive.
        if (zipRead && valid) {
            QCOMPARE(pack.description(), QString("A pack\nsecond line"));
            QVERIFY(!pack.image(QSize(32, 32)).isNull());
        }
    }

    // A dropped file is told apart on the pool while the GUI thread may be busy: telling a texture pack never
    // waits for that thread, whatever order the pack's entries come in.
    void validatingATexturePackNeedsNoGuiThread()
    {
        // The image is placed before the text, so a validation that decoded images on its way
        // would meet this one first.
        const QString zip = m_dir->filePath("tp.zip");
        QVERIFY(ArchiveFixture::write(
            zip, {ArchiveFixture::file("pack.png", pngBytes()), ArchiveFixture::file("pack.txt", "A pack")}));
        QSemaphore done;
        // Written on the pool thread and read on this one, hence atomic.
        std::atomic<bool> valid = false;
        // The task holds references to two locals, so this function has to stay alive until the
        // task has released the semaphore.
        PoolHandOff::startDetached(Platform::workPool(), [&done, &valid, zip] {
            valid = TexturePackUtils::validate(QFileInfo(zip));
            done.release();
        });
        // No events are processed while waiting, as a GUI thread busy elsewhere would not.
        const bool finished = done.tryAcquire(1, 5000);
        // A validation stuck on the GUI thread can finish once events run again. Waiting up to ten
        // more seconds gives it that chance before the locals it refers to go away.
        if (!finished) {
            QDeadlineTimer deadline(10000);
            while (!done.tryAcquire() && !deadline.hasExpired())
                QTest::qWait(10);
        }
        // Tests the first wait only, so a validation that finished just because events were
        // processed still fails.
        QVERIFY(finished);
        QVERIFY(valid);
    }

    // The same folder gives two answers: the complete read insists on pack.png, while validate()
    // is content with the text.
    void texturePackFolderNeedsImageOnlyWhenComplete()
    {
        const QString folder = m_dir->filePath("tp");
        writeFile(folder + "/pack.txt", "A pack");
        TexturePack pack{QFileInfo(folder)};
        QVERIFY(!TexturePackUtils::process(pack, TexturePackUtils::ProcessingLevel::Complete));
        QVERIFY(TexturePackUtils::validate(QFileInfo(folder)));
    }

    // The rows vary only the path, because the content of a shader file plays no part in
    // recognising the pack.
    void shaderPacks_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("valid");
        QTest::newRow("top-level shaders") << Entries{ArchiveFixture::file("shaders/a.fsh", "x")} << true;
        // The folder may lie deeper in the archive and may be written with a capital.
        QTest::newRow("nested capital") << Entries{ArchiveFixture::file("X/Shaders/a.fsh", "x")} << true;
        QTest::newRow("singular name") << Entries{ArchiveFixture::file("shader/a.fsh", "x")} << false;
        // The folder entry alone is enough; it need not contain a file.
        QTest::newRow("empty folder entry") << Entries{ArchiveFixture::folder("shaders/")} << true;
    }
    void shaderPacks()
    {
        QFETCH(Entries, entries);
        QFETCH(bool, valid);
        const QString zip = m_dir->filePath("sp.zip");
        QVERIFY(ArchiveFixture::write(zip, entries));
        QCOMPARE(ShaderPackUtils::validate(QFileInfo(zip)), valid);
    }

    void shaderPackFolders()
    {
        QVERIFY(QDir().mkpath(m_dir->filePath("good/shaders")));
        // The name matches, but it belongs to a file here, and only a folder called shaders makes
        // a shader pack.
        writeFile(m_dir->filePath("bad/shaders"), "a file");
        QVERIFY(ShaderPackUtils::validate(QFileInfo(m_dir->filePath("good"))));
        QVERIFY(!ShaderPackUtils::validate(QFileInfo(m_dir->filePath("bad"))));
    }

    // "format" is the numeric value of the save format: 0 for a world folder at the top, 1 for one
    // inside saves and 2 when no world was found. "name" is the folder that holds level.dat.
    void worldArchives_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("single") << QStringList{"MyWorld/level.dat"} << true << "MyWorld" << 0;
        QTest::newRow("in saves") << QStringList{"saves/MyWorld/level.dat"} << true << "MyWorld" << 1;
        QTest::newRow("top level") << QStringList{"level.dat"} << false << "" << 2;
        // One folder above level.dat is accepted, two only if the outer one is saves.
        QTest::newRow("two deep") << QStringList{"a/b/level.dat"} << false << "" << 2;
        // Unlike the shaders folder, level.dat is matched with its exact case.
        QTest::newRow("capitals") << QStringList{"MyWorld/LEVEL.DAT"} << false << "" << 2;
        // Once a saves folder is present, only worlds inside it count, so W is passed over
        // although it would be accepted on its own.
        QTest::newRow("outside the saves tree") << QStringList{"saves/readme.txt", "W/level.dat"} << false << "" << 2;
    }
    void worldArchives()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, valid);
        QFETCH(QString, name);
        QFETCH(int, format);
        QList<Entry> entries;
        // The content is no real level data; the path alone decides.
        for (const QString& file : files)
            entries.append(ArchiveFixture::file(file, "nbt"));
        const QString zip = m_dir->filePath("w.zip");
        QVERIFY(ArchiveFixture::write(zip, entries));
        QCOMPARE(WorldSaveUtils::validate(QFileInfo(zip)), valid);
        WorldSave save{QFileInfo(zip)};
        // The return value is ignored on purpose of the data rows: what is compared is the state
        // left in the save, also for archives without a world.
        WorldSaveUtils::process(save, WorldSaveUtils::ProcessingLevel::Complete);
        QCOMPARE(save.saveDirName(), name);
        QCOMPARE(int(save.saveFormat()), format);
    }

    void worldFolders()
    {
        // "saves" decides even when it holds no world and a later folder does.
        writeFile(m_dir->filePath("a/saves/empty.txt"), "");
        // "z" sorts after "saves", so the empty saves folder has settled the answer before this
        // world could be found.
        writeFile(m_dir->filePath("a/z/level.dat"), "");
        QVERIFY(!WorldSaveUtils::validate(QFileInfo(m_dir->filePath("a"))));
        // "b" sorts before "saves", so this world is reached first and the same folder is now
        // accepted.
        writeFile(m_dir->filePath("a/b/level.dat"), "");
        WorldSave save{QFileInfo(m_dir->filePath("a"))};
        QVERIFY(WorldSaveUtils::process(save, WorldSaveUtils::ProcessingLevel::Quick));
        QCOMPARE(save.saveDirName(), QString("b"));
        QCOMPARE(save.saveFormat(), WorldSaveFormat::SINGLE);
    }

    // An archive can fit several kinds at once, so these rows fix which kind wins.
    void identify_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<int>("type");
        const Entry meta =
            ArchiveFixture::file("pack.mcmeta", "{\"pack\": {\"pack_format\": 15, \"description\": \"d\"}}");
        // The mod file outranks the metadata, which on its own would make the archive a resource
        // pack.
        QTest::newRow("mod with pack files") << Entries{ArchiveFixture::file("fabric.mod.json", fabricJson), meta}
                                             << int(ModPlatform::ResourceType::Mod);
        // The same metadata also validates as a data pack; the answer for it is resource pack.
        QTest::newRow("resource pack") << Entries{meta} << int(ModPlatform::ResourceType::ResourcePack);
        QTest::newRow("texture pack") << Entries{ArchiveFixture::file("pack.txt", "t")}
                                      << int(ModPlatform::ResourceType::TexturePack);
        // Each entry alone would identify the archive, and the world takes precedence over the
        // shaders.
        QTest::newRow("world and shaders")
            << Entries{ArchiveFixture::file("W/level.dat", "x"), ArchiveFixture::file("shaders/a.fsh", "x")}
            << int(ModPlatform::ResourceType::WorldSave);
        QTest::newRow("shaders") << Entries{ArchiveFixture::file("shaders/a.fsh", "x")}
                                 << int(ModPlatform::ResourceType::ShaderPack);
        // An archive without entries is reported as Unknown.
        QTest::newRow("empty archive") << Entries{} << int(ModPlatform::ResourceType::Unknown);
    }
    void identify()
    {
        QFETCH(Entries, entries);
        QFETCH(int, type);
        const QString zip = m_dir->filePath("thing.zip");
        QVERIFY(ArchiveFixture::write(zip, entries));
        QCOMPARE(int(ResourceUtils::identify(QFileInfo(zip))), type);
    }

    void identifyRefusesTextFilesAndFolders()
    {
        writeFile(m_dir->filePath("notes.txt"), "plain");
        // ShaderPackUtils::validate accepts a folder like this, but identify() handles only files
        // and must answer Unknown.
        QVERIFY(QDir().mkpath(m_dir->filePath("folder/shaders")));
        LogCapture log(true);
        QCOMPARE(ResourceUtils::identify(QFileInfo(m_dir->filePath("notes.txt"))), ModPlatform::ResourceType::Unknown);
        QVERIFY(log.contains("Can't Identify \"notes.txt\"", QtDebugMsg));
        QCOMPARE(ResourceUtils::identify(QFileInfo(m_dir->filePath("folder"))), ModPlatform::ResourceType::Unknown);
        // The logged path is the directory that contains the folder, not the folder itself.
        QVERIFY(log.contains("Can't find \"" + m_dir->path() + "\"", QtDebugMsg));
        QCOMPARE(ResourceUtils::identify(QFileInfo(m_dir->filePath("missing.zip"))),
                 ModPlatform::ResourceType::Unknown);
    }

private:
    // Declared so that destruction in reverse order matches cleanup(): permission, scope, cache
    // and finally the directory.
    std::optional<QTemporaryDir> m_dir;
    std::optional<PixmapCache> m_cache;
    std::optional<Installed<PixmapCache>::Scope> m_installed;
    std::optional<MainThreadCheck::AllowedHere> m_readersRunHere;
};

QUILL_GUI_TEST(PackReadersTest)
#include "PackReadersTest.moc"
