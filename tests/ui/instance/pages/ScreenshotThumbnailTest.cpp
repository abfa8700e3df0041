/*
 * Checks how a screenshot file becomes the 256 by 256 thumbnail its row shows, from scaling a
 * single image up to a model that is destroyed while jobs still run. The model tests share one
 * path: asking for DecorationRole answers at once with a placeholder and starts a job, the event
 * loop delivers the result, dataChanged announces it, and a later ask returns the picture. The
 * waits therefore have to run the event loop, or no thumbnail would arrive. Captured log lines sit
 * in one static list shared by the whole process.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <memory>
#include <thread>

#include "TestRegistry.h"
#include "platform/WorkPool.h"
#include "ui/instance/pages/FilterModel.h"
#include "ui/instance/pages/RWStorage.h"
#include "ui/instance/pages/ScreenshotThumbnail.h"

namespace {
QStringList& thumbnailLog()
{
    static QStringList log;
    return log;
}

void captureThumbnailLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    thumbnailLog().append(message);
}

// Qt calls the filter for every logging category, those present when it is installed and those
// made later, so debug lines of other categories are captured too. Tests therefore count by a
// piece of text and not by list size.
void enableThumbnailDebug(QLoggingCategory* category)
{
    category->setEnabled(QtDebugMsg, true);
}

// Captures the debug log for the life of the object.
class ThumbnailLogCapture
{
public:
    // Both installers return what was in place before, which the destructor needs to put back.
    // Clearing the list afterwards drops lines left by an earlier capture.
    ThumbnailLogCapture()
        : m_filter(QLoggingCategory::installFilter(enableThumbnailDebug))
        , m_handler(qInstallMessageHandler(captureThumbnailLog))
    {
        thumbnailLog().clear();
    }
    ~ThumbnailLogCapture()
    {
        qInstallMessageHandler(m_handler);
        QLoggingCategory::installFilter(m_filter);
    }
    Q_DISABLE_COPY_MOVE(ThumbnailLogCapture)

    static int count(const QString& part) { return int(thumbnailLog().filter(part).size()); }

private:
    QLoggingCategory::CategoryFilter m_filter;
    QtMessageHandler m_handler;
};

bool writeSolidPng(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image.save(path, "PNG");
}

// The colour in the middle of the thumbnail shown for the row.
QColor shownColor(const QAbstractItemModel& model, const QModelIndex& index)
{
    // An icon without a picture gives a null image and so an invalid colour, which equals no real
    // colour: a comparison made too early fails or is retried. The centre lies inside the picture
    // for landscape and portrait alike.
    const QImage shown = model.data(index, Qt::DecorationRole).value<QIcon>().pixmap(256, 256).toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(128, 128);
}

// A screenshots folder shown through the thumbnail model.
struct ThumbnailFolder
{
    ThumbnailFolder()
    {
        files.setFilter(QDir::Files);
        files.setNameFilters({"*.png"});
        // Files that miss the name filter get no row; by default they would stay listed, greyed
        // out.
        files.setNameFilterDisables(false);
        // QFileSystemModel is read-only by default and would refuse the rename that
        // renamingKeepsThePngEnding makes through setData.
        files.setReadOnly(false);
        model.setSourceModel(&files);
    }
    // The spy is connected before the root path is set, so that the signal cannot come and go
    // unseen. Returns false if the listing is not done within 5 seconds.
    bool load()
    {
        QSignalSpy loaded(&files, &QFileSystemModel::directoryLoaded);
        files.setRootPath(dir.path());
        return loaded.wait(5000);
    }
    QModelIndex indexOf(const QString& name) const { return model.mapFromSource(files.index(dir.filePath(name))); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Destroyed in reverse order: the thumbnail model goes before the file model it reads from,
    // and the folder on disk goes last.
    QTemporaryDir dir;
    QFileSystemModel files;
    FilterModel model;
};
}  // namespace

class ScreenshotThumbnailTest : public QObject
{
    Q_OBJECT

private slots:
    // The placeholder comes from the icon theme; the rows below expect none, whatever an earlier class of this
    // program installed.
    void initTestCase()
    {
        QIcon::setThemeName(QString());
        QIcon::setFallbackThemeName(QString());
    }

    void imageIsLetterBoxed_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("picture");
        // The longer side becomes 256 and the other is centred: 1080 * 256 / 1920 = 144, and (256
        // - 144) / 2 = 56 transparent pixel rows stay above and below.
        QTest::newRow("landscape 1920x1080") << QSize(1920, 1080) << QRect(0, 56, 256, 144);
        QTest::newRow("portrait 1080x1920") << QSize(1080, 1920) << QRect(56, 0, 144, 256);
        QTest::newRow("small square is enlarged") << QSize(300, 300) << QRect(0, 0, 256, 256);
    }

    void imageIsLetterBoxed()
    {
        QFETCH(QSize, source);
        QFETCH(QRect, picture);
        QImage image(source, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QImage thumbnail = ScreenshotThumbnail::fromImage(image);
        QCOMPARE(thumbnail.size(), QSize(256, 256));
        QCOMPARE(thumbnail.format(), QImage::Format_ARGB32);
        // Steps of 5 land on both sides of each edge: for the landscape picture, y = 55 is
        // transparent, 60 and 195 are opaque and 200 is transparent again.
        for (int y = 0; y < 256; y += 5) {
            for (int x = 0; x < 256; x += 5) {
                const int alpha = thumbnail.pixelColor(x, y).alpha();
                QCOMPARE(alpha, picture.contains(x, y) ? 255 : 0);
            }
        }
        QCOMPARE(thumbnail.pixelColor(picture.topLeft()), QColor(Qt::red));
        QCOMPARE(thumbnail.pixelColor(picture.bottomRight()), QColor(Qt::red));
    }

    void storeKeepsStaleValuesUntilReplaced()
    {
        // A key may be marked stale before it has a value; get then answers false and leaves the
        // caller's variable alone. With a value present the stale mark does not hide it, so an old
        // thumbnail can be shown until add stores a new one and clears the mark.
        RWStorage<QString, int> store;
        store.setStale("a");
        QVERIFY(store.stale("a"));
        int value = -1;
        QVERIFY(!store.get("a", value));
        QCOMPARE(value, -1);

        store.add("a", 1);
        QVERIFY(!store.stale("a"));
        store.setStale("a");
        QVERIFY(store.stale("a"));
        QVERIFY(store.get("a", value));
        QCOMPARE(value, 1);
        store.add("a", 2);
        QVERIFY(!store.stale("a"));
        QCOMPARE(store.get("a"), 2);
    }

    void thumbnailReplacesPlaceholderInItsOwnRowOnly()
    {
        ThumbnailFolder folder;
        QVERIFY(writeSolidPng(folder.path("wide.png"), 1920, 1080));
        QVERIFY(writeSolidPng(folder.path("tall.png"), 1080, 1920));
        QVERIFY(folder.load());
        const QPersistentModelIndex wide = folder.indexOf("wide.png");
        QVERIFY(wide.isValid());
        QCOMPARE(folder.model.data(wide, Qt::DisplayRole).toString(), QString("wide"));

        QSignalSpy changed(&folder.model, &QAbstractItemModel::dataChanged);
        // The first ask only starts the job, and without an icon theme the placeholder is a null
        // icon.
        QVERIFY(folder.model.data(wide, Qt::DecorationRole).value<QIcon>().isNull());
        // Exactly one signal, covering one cell and one role: a wider range would make a view
        // repaint rows whose picture has not changed.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
        QCOMPARE(changed[0][0].toModelIndex(), QModelIndex(wide));
        QCOMPARE(changed[0][1].toModelIndex(), QModelIndex(wide));
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{Qt::DecorationRole});

        const QImage shown = folder.model.data(wide, Qt::DecorationRole).value<QIcon>().pixmap(256, 256).toImage();
        QCOMPARE(shown.size(), QSize(256, 256));
        QCOMPARE(shown.pixelColor(128, 20).alpha(), 0);
        QCOMPARE(shown.pixelColor(128, 128), QColor(Qt::red));
    }

    void corruptFileKeepsPlaceholderAndIsDecodedOnce()
    {
        ThumbnailFolder folder;
        {
            // The inner block closes the file, so its bytes are written out before the folder is
            // listed.
            QFile bad(folder.path("broken.png"));
            QVERIFY(bad.open(QFile::WriteOnly));
            bad.write("not an image at all");
        }
        QVERIFY(folder.load());
        const QModelIndex broken = folder.indexOf("broken.png");
        QVERIFY(broken.isValid());

        ThumbnailLogCapture capture;
        // Repaints while the job is pending and after it failed.
        for (int i = 0; i < 5; ++i)
            QVERIFY(folder.model.data(broken, Qt::DecorationRole).value<QIcon>().isNull());
        QTRY_COMPARE_WITH_TIMEOUT(ThumbnailLogCapture::count("Error loading screenshot"), 1, 5000);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(folder.model.data(broken, Qt::DecorationRole).value<QIcon>().isNull());
            QTest::qWait(20);
        }
        QCOMPARE(ThumbnailLogCapture::count("Error loading screenshot"), 1);

        // A valid picture written over it gets its thumbnail after all.
        QSignalSpy changed(&folder.model, &QAbstractItemModel::dataChanged);
        QVERIFY(writeSolidPng(folder.path("broken.png"), 640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
        QVERIFY(!folder.model.data(broken, Qt::DecorationRole).value<QIcon>().isNull());
    }

    // A change the folder's model sees (here the file's new contents come through a link from elsewhere, and
    // only its changed permissions reach the folder) renews the thumbnail too.
    void aChangeTheFolderModelSeesRenewsTheThumbnail()
    {
        ThumbnailFolder folder;
        QTemporaryDir elsewhere;
        QVERIFY(writeSolidPng(folder.path("shot.png"), 64, 36));
        // A hard link gives the same file a second name, so writing to same.png changes the
        // contents of shot.png without going through its folder. Both temporary folders have to be
        // on one file system for this.
        QCOMPARE(::link(QFile::encodeName(folder.path("shot.png")).constData(),
                        QFile::encodeName(elsewhere.filePath("same.png")).constData()),
                 0);
        QVERIFY(folder.load());
        const QPersistentModelIndex shot = folder.indexOf("shot.png");
        QSignalSpy changed(&folder.model, &QAbstractItemModel::dataChanged);
        folder.model.data(shot, Qt::DecorationRole);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
        QCOMPARE(shownColor(folder.model, shot), QColor(Qt::red));

        QImage blue(96, 54, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(elsewhere.filePath("same.png"), "PNG"));
        QVERIFY(QFile::setPermissions(folder.path("shot.png"), QFile::ReadOwner | QFile::WriteOwner));
        QTRY_COMPARE_WITH_TIMEOUT(shownColor(folder.model, shot), QColor(Qt::blue), 5000);
    }

    void makingNeedsAReadablePng_data()
    {
        // An empty content asks for a real PNG to be written under the given name. The shot.jpg
        // row therefore holds valid PNG data and shows that the ending alone rules it out.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("outcome");
        QTest::newRow("a picture") << "shot.png" << QByteArray() << int(ScreenshotThumbnail::Outcome::Made);
        QTest::newRow("upper-case ending") << "shot.PNG" << QByteArray() << int(ScreenshotThumbnail::Outcome::Made);
        QTest::newRow("another ending") << "shot.jpg" << QByteArray()
                                        << int(ScreenshotThumbnail::Outcome::NotAScreenshot);
        QTest::newRow("no picture inside")
            << "shot.png" << QByteArray("text") << int(ScreenshotThumbnail::Outcome::Unreadable);
    }
    void makingNeedsAReadablePng()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (content.isEmpty()) {
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path, "PNG"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QFile::WriteOnly));
            file.write(content);
        }
        const ScreenshotThumbnail::Result result = ScreenshotThumbnail::make(path);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.image.isNull(), outcome != int(ScreenshotThumbnail::Outcome::Made));
        if (!result.image.isNull())
            QCOMPARE(result.image.pixelColor(128, 128), QColor(Qt::red));
        QCOMPARE(int(ScreenshotThumbnail::make(dir.path()).outcome), int(ScreenshotThumbnail::Outcome::NotAScreenshot));
    }

    // Jobs still queued or running when the model goes must not reach it afterwards; a late delivery would
    // reach freed memory, which the address sanitizer build reports.
    void destroyedModelGetsNoLateThumbnails()
    {
        auto folder = std::make_unique<ThumbnailFolder>();
        for (int i = 0; i < 8; ++i)
            QVERIFY(writeSolidPng(folder->path(QString("big%1.png").arg(i)), 3000, 2000));
        QVERIFY(folder->load());
        for (int i = 0; i < 8; ++i)
            QVERIFY(folder->model.data(folder->indexOf(QString("big%1.png").arg(i)), Qt::DecorationRole).isValid());
        // Runs the event loop briefly so that some jobs can be running and others still queued at
        // the moment of the reset; the longer wait after it leaves time for late answers to be
        // delivered.
        QTest::qWait(30);
        folder.reset();
        QTest::qWait(300);
    }

    // Closing the page must not wait for a thumbnail still being read off a slow disk: here a pipe that gives
    // nothing until a writer closes it, well after the model is gone.
    void closingNeverWaitsForAThumbnailBeingRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("slow.png");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // FilterModel finds the file through FilePathRole, so a plain item model is enough to hand
        // it the path of the pipe.
        QStandardItemModel files;
        auto* row = new QStandardItem("slow.png");
        row->setData(path, QFileSystemModel::FilePathRole);
        files.appendRow(row);
        auto model = std::make_unique<FilterModel>();
        model->setSourceModel(&files);
        QVERIFY(model->data(model->index(0, 0), Qt::DecorationRole).isValid());

        // A writer can open the pipe without waiting only once the job has opened it to read.
        int writer = -1;
        QElapsedTimer waiting;
        waiting.start();
        while (writer < 0 && waiting.elapsed() < 5000) {
            writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer < 0)
                QTest::qWait(5);
        }
        QVERIFY(writer >= 0);
        // Until this thread closes the only writer, the job's read cannot reach its end.
        // Destroying the model within 500 ms, while the pipe stays open for about 1500 ms, proves
        // that the destructor did not wait for the read.
        std::thread release([writer] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ::close(writer);
        });
        QElapsedTimer closing;
        closing.start();
        model.reset();
        const qint64 closedAfter = closing.elapsed();
        // Joined ahead of the checks that follow, because a failed QVERIFY returns from the test,
        // and destroying a std::thread that is still joinable ends the program.
        release.join();
        QVERIFY(Platform::workPool()->waitForDone(5000));
        // The job's late answer finds no model and is dropped.
        QTest::qWait(20);
        QVERIFY2(closedAfter < 500, qPrintable(QString("closing took %1 ms").arg(closedAfter)));
    }

    void renamingKeepsThePngEnding()
    {
        ThumbnailFolder folder;
        QVERIFY(writeSolidPng(folder.path("Shot.png"), 10, 10));
        QVERIFY(folder.load());
        const QModelIndex shot = folder.indexOf("Shot.png");
        QCOMPARE(folder.model.data(shot, Qt::EditRole).toString(), QString("Shot"));
        // The row is shown and edited without its ending, which the model adds again: Shot becomes
        // Trip.png. EditRole renames, while a value for DisplayRole is refused.
        QVERIFY(!folder.model.setData(shot, "Ignored", Qt::DisplayRole));
        QVERIFY(folder.model.setData(shot, "Trip", Qt::EditRole));
        QVERIFY(QFile::exists(folder.path("Trip.png")));
        QVERIFY(!QFile::exists(folder.path("Shot.png")));
    }
};

QUILL_TEST(ScreenshotThumbnailTest)
#include "ScreenshotThumbnailTest.moc"
