/*
 * Runs the screenshots page and its folder model against a real temporary folder, from listing,
 * selecting and renaming to trashing, dropping and uploading. Page tests build a PageFixture, open
 * it, wait until the view has its model, then select rows by shown name and trigger actions.
 * Changes on disk are queued to a pool, so a test lets the queues settle before it reads the
 * folder, and polls for the rows, which follow only when the model notices. Uploads go to a local
 * server, and the answers to the modal boxes are queued before the action is triggered.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

#include "CountingRetryPrompt.h"
#include "DiskQueuesSettled.h"
#include "InotifyFacts.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "MainThreadCalls.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "ScopedEnvironment.h"
#include "SettingsPagesFixture.h"
#include "ShownMessageBoxes.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "sharing/ImgurUpload.h"
#include "tasks/ReleaseAfterWatches.h"
#include "ui/instance/pages/ScreenshotsFSModel.h"
#include "ui/instance/pages/ScreenshotsPage.h"
#include "util/MainThreadCheck.h"

namespace {
bool writeScreenshotPng(const QString& path)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image.save(path, "PNG");
}

// The colour in the middle of the picture the view shows for the row.
QColor shownColor(const QModelIndex& index)
{
    // Gives an invalid colour while the row has no picture yet, so a polling comparison goes on
    // instead of matching by chance. The centre is taken from the size actually returned.
    const QImage shown = index.data(Qt::DecorationRole).value<QIcon>().pixmap(256, 256).toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

using Response = LoopbackHttpServer::Response;

// An image host that answers every upload with a delete hash made from the image's title.
void routeImageHost(LoopbackHttpServer& server)
{
    server.route("POST", "/3/image", [](const LoopbackHttpServer::Request& request) {
        // Cuts the title out of the multipart body: from its header to the blank line, then up to
        // the next line end. A title of one is answered with the id id-one and the delete hash
        // dhone, so the album request later shows which images it holds and in what order.
        const qsizetype at = request.body.indexOf("name=\"title\"");
        const QByteArray rest = request.body.mid(at);
        const qsizetype start = rest.indexOf("\r\n\r\n") + 4;
        const QByteArray title = rest.mid(start, rest.indexOf("\r\n", start) - start);
        const QJsonObject data{{"id", QString("id-" + title)},
                               {"link", QString("https://img.example/" + title + ".png")},
                               {"deletehash", QString("dh" + title)}};
        return Response::ok(QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson());
    });
    server.route("POST", "/3/album",
                 Response::ok(R"({"success": true, "data": {"id": "ALBUM1", "deletehash": "albumhash"}})"));
}
}  // namespace

class ScreenshotsPageTest : public QObject
{
    Q_OBJECT

    struct PageFixture
    {
        PageFixture() : page(dir.filePath("screenshots"), settings.settings(), &net) { net.manager = &network; }

        // Writes the pictures before the page is opened, so the first listing already finds them.
        // Returns false if a picture cannot be written, or if the view does not show exactly one
        // row per name within 5 seconds. list is null until this has run, so select, row and shown
        // depend on it.
        bool open(const QStringList& names)
        {
            QDir().mkpath(dir.filePath("screenshots"));
            for (const QString& name : names) {
                if (!writeScreenshotPng(dir.filePath("screenshots/" + name)))
                    return false;
            }
            page.opened();
            list = page.findChild<QListView*>("listView");
            // The view is given its model once the folder is known to be there.
            return QTest::qWaitFor(
                [&] { return list->model() && list->model()->rowCount(list->rootIndex()) == names.size(); }, 5000);
        }
        // Selects the rows in the given order.
        void select(const QStringList& names)
        {
            // Rows are added to the selection one at a time because the order counts:
            // copyFilesPutsEncodedFileAddresses expects the files in the order chosen. Names are
            // given as shown, without .png. The closing comparison fails the test if a name has no
            // row, though it returns only from this helper.
            list->selectionModel()->clearSelection();
            const QAbstractItemModel* model = list->model();
            for (const QString& name : names) {
                for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                    const QModelIndex index = model->index(row, 0, list->rootIndex());
                    if (index.data(Qt::DisplayRole).toString() == name)
                        list->selectionModel()->select(index, QItemSelectionModel::Select);
                }
            }
            QCOMPARE(list->selectionModel()->selectedIndexes().size(), names.size());
        }
        QAction* action(const char* name) { return page.findChild<QAction*>(name); }
        // The row that shows `name`, or none.
        QModelIndex row(const QString& name) const
        {
            const QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                if (index.data(Qt::DisplayRole).toString() == name)
                    return index;
            }
            return {};
        }
        // The names the rows show, sorted.
        QStringList shown() const
        {
            // Sorted, since the view's own order goes by file time and would depend on which
            // picture was written last.
            QStringList names;
            const QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                names.append(model->index(row, 0, list->rootIndex()).data(Qt::DisplayRole).toString());
            names.sort();
            return names;
        }
        // Every entry of the folder, links that lead nowhere too.
        QStringList files() const
        {
            // System is what brings in links whose target is missing, and Hidden a file named just
            // .png, which a rename to an empty name would make.
            return QDir(dir.filePath("screenshots"))
                .entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        }

        // The page is declared after everything it points to, so it is destroyed before them, and
        // the folder on disk outlives the model that shows it.
        QTemporaryDir dir;
        SettingsPagesFixture settings;
        QNetworkAccessManager network;
        TestNetContext net;
        ScreenshotsPage page;
        QListView* list = nullptr;
    };

private slots:
    // The newest screenshot comes first, whatever its name.
    void newestScreenshotsComeFirst()
    {
        PageFixture f;
        const QStringList oldestFirst{"b.png", "c.png", "a.png"};
        {
            const MainThreadCheck::AllowedHere fixture;
            QVERIFY(QDir().mkpath(f.dir.filePath("screenshots")));
            // The times lie one hour apart: b at the base, c an hour later, a two hours later. The
            // expected order a, c, b differs from both the alphabetical order and the order of
            // writing, so neither can pass for it.
            const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-3);
            for (qsizetype i = 0; i < oldestFirst.size(); ++i) {
                const QString path = f.dir.filePath("screenshots/" + oldestFirst[i]);
                QVERIFY(writeScreenshotPng(path));
                QFile file(path);
                // The time is set after the picture is saved, since writing the file would move it
                // to the present. QFile can set it only on an open file.
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(base.addSecs(3600 * i), QFileDevice::FileModificationTime));
            }
        }
        f.page.opened();
        f.list = f.page.findChild<QListView*>("listView");
        QTRY_VERIFY_WITH_TIMEOUT(f.list->model() && f.list->model()->rowCount(f.list->rootIndex()) == 3, 5000);
        const auto order = [&f] {
            QStringList names;
            for (int row = 0; row < 3; ++row)
                names << f.list->model()->index(row, 0, f.list->rootIndex()).data().toString();
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(order(), (QStringList{"a", "c", "b"}), 5000);
    }

    void actionsFollowTheSelection()
    {
        PageFixture f;
        QVERIFY(f.open({"a.png", "b.png", "c.png"}));
        const QStringList bound = {"actionUpload", "actionCopy_File_s", "actionCopy_Image", "actionDelete",
                                   "actionRename"};
        for (const QString& name : bound)
            QVERIFY2(!f.action(qPrintable(name))->isEnabled(), qPrintable(name));
        QVERIFY(f.action("actionView_Folder")->isEnabled());

        f.select({"a", "b", "c"});
        for (const char* name : {"actionUpload", "actionCopy_File_s", "actionDelete", "actionRename"})
            QVERIFY2(f.action(name)->isEnabled(), name);
        // Copying an image takes exactly one screenshot, so three chosen switch the action off and
        // a single one switches it on.
        QVERIFY(!f.action("actionCopy_Image")->isEnabled());

        f.select({"b"});
        QVERIFY(f.action("actionCopy_Image")->isEnabled());
        QVERIFY(f.page.apply());
    }

    // However many screenshots are chosen, the actions follow from what the folder's model listed.
    void choosingEveryScreenshotAsksTheDiskNothing()
    {
        PageFixture f;
        QStringList names;
        for (int i = 0; i < 500; ++i)
            names.append(QString("shot-%1.png").arg(i, 3, 10, QChar('0')));
        QVERIFY(f.open(names));
        {
            const MainThreadCalls calls;
            f.list->selectAll();
            QVERIFY2(calls.accessed().isEmpty(), qPrintable(calls.accessed().mid(0, 5).join('\n')));
        }
        for (const char* name : {"actionUpload", "actionCopy_File_s", "actionDelete", "actionRename"})
            QVERIFY2(f.action(name)->isEnabled(), name);
        QVERIFY(!f.action("actionCopy_Image")->isEnabled());
        // Each chosen once, though the view selects every column of the folder's model.
        f.action("actionCopy_File_s")->trigger();
        // The list ends each address with a line break, so 500 breaks mean 500 files.
        // QFileSystemModel has four columns, and counting selected cells instead of rows would
        // give 2000.
        QCOMPARE(QApplication::clipboard()->mimeData()->data("text/uri-list").count("\r\n"), 500);
    }

    // "a" is renamed to what was typed, never over another file and never out of the folder.
    void renamingKeepsToTheFolder_data()
    {
        // answer is what setData returns at once. It is true for a name that is acceptable in
        // itself, even if the rename then fails: taken and gone answer true and are reported
        // afterwards. A name with a separator, two dots and the empty name answer false and leave
        // the folder as it was. files is the whole folder afterwards, and reports holds the texts
        // of the message boxes.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("reports");

        const QStringList before{"a.png", "gone.png", "taken.png"};
        QTest::newRow("a new name") << "b" << true << QStringList{"b.png", "gone.png", "taken.png"} << QStringList();
        QTest::newRow("spaces and accents")
            << "with space é" << true << QStringList{"gone.png", "taken.png", "with space é.png"} << QStringList();
        QTest::newRow("the same name") << "a" << true << before << QStringList();
        QTest::newRow("another screenshot's name")
            << "taken" << true << before << QStringList{"A file named \"taken.png\" exists already."};
        QTest::newRow("a link's name, the link leading nowhere")
            << "gone" << true << before << QStringList{"A file named \"gone.png\" exists already."};
        QTest::newRow("a separator") << "sub/b" << false << before
                                     << QStringList{"The name \"sub/b.png\" cannot be used."};
        QTest::newRow("out of the folder")
            << "../b" << false << before << QStringList{"The name \"../b.png\" cannot be used."};
        QTest::newRow("two dots") << ".." << false << before << QStringList{"The name \"...png\" cannot be used."};
        QTest::newRow("nothing, which would hide it")
            << "" << false << before << QStringList{"The name \".png\" cannot be used."};
    }
    void renamingKeepsToTheFolder()
    {
        QFETCH(QString, typed);
        QFETCH(bool, answer);
        QFETCH(QStringList, files);
        QFETCH(QStringList, reports);
        PageFixture f;
        QVERIFY(f.open({"a.png", "taken.png"}));
        // QFile::exists answers false for a link that leads nowhere, yet a plain rename would
        // replace it, so the name has to count as taken.
        QVERIFY(QFile::link(f.dir.filePath("nowhere"), f.dir.filePath("screenshots/gone.png")));
        QCOMPARE(f.list->model()->setData(f.row("a"), typed), answer);
        // The rename runs on the pool, so the folder and the reports are final only once the
        // queues have settled.
        QVERIFY(diskQueuesSettled());
        QCOMPARE(f.files(), files);
        QCOMPARE(acceptShownMessageBoxes(), reports);
        // The rows follow the folder: its screenshots, without the link that leads nowhere.
        QStringList shown = files.filter(".png");
        shown.removeAll("gone.png");
        shown.replaceInStrings(".png", "");
        QTRY_COMPARE_WITH_TIMEOUT(f.shown(), shown, 5000);
    }

    // The window never waits for a rename: it is made on the pool, in the order asked, and one whose file went
    // meanwhile is told.
    void aRenameIsMadeOnThePool()
    {
        PageFixture f;
        QVERIFY(f.open({"a.png", "b.png"}));
        // Keeps the pool busy so that both renames stay queued and the folder can be looked at
        // before either is made.
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        f.select({"a"});
        f.action("actionRename")->trigger();
        auto* editor = f.list->findChild<QLineEdit*>();
        QVERIFY(editor);
        // The action opens the view's own line editor, and Return commits its text to the model,
        // as the direct setData call below does for the other row.
        editor->setText("edited");
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(f.list->model()->setData(f.row("b"), "other"));
        QCOMPARE(f.files(), (QStringList{"a.png", "b.png"}));
        QVERIFY(f.row("a").isValid());
        // Taken away after its rename was accepted, so the job finds no b.png and has to report
        // it, while the earlier rename of a still succeeds.
        QVERIFY(QFile::remove(f.dir.filePath("screenshots/b.png")));
        blocker.release();
        QVERIFY(diskQueuesSettled());
        QCOMPARE(f.files(), QStringList{"edited.png"});
        QCOMPARE(acceptShownMessageBoxes(), QStringList{"The screenshot could not be renamed to \"other.png\"."});
        QTRY_VERIFY_WITH_TIMEOUT(f.row("edited").isValid(), 5000);
    }

    // The chosen screenshots go to the trash in one job on the pool; their rows go once the files are gone.
    void deletingMovesTheChosenToTheTrashOffTheGuiThread()
    {
        QTemporaryDir home;
        // Points the trash at a throwaway folder, so the user's own trash is untouched and the
        // contents can be listed. The fixture is declared later and is therefore gone before the
        // variable is restored.
        ScopedEnvironment env({{"XDG_DATA_HOME", home.filePath("share").toUtf8()}});
        PageFixture f;
        QVERIFY(f.open({"a.png", "b.png", "c.png"}));
        f.select({"a", "c"});
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        LogCapture log;
        f.action("actionDelete")->trigger();
        QCOMPARE(answerer.titles(), QStringList{"Confirm Deletion"});
        // The rows go when the model sees the files vanish and not when the action returns, hence
        // the wait.
        QTRY_COMPARE_WITH_TIMEOUT(f.list->model()->rowCount(f.list->rootIndex()), 1, 5000);
        QVERIFY(QFile::exists(f.dir.filePath("screenshots/b.png")));
        QCOMPARE(QDir(home.filePath("share/Trash/files")).entryList(QDir::Files, QDir::Name),
                 (QStringList{"a.png", "c.png"}));
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // However many screenshots the folder holds, it takes one watch or two, not one per file; a screenshot
    // replaced on disk still gets a fresh thumbnail.
    // A page opened over a folder that is not there yet makes it on the pool, shows nothing meanwhile, then shows
    // the folder, whose new screenshots appear; opening it again meanwhile changes nothing.
    void aMissingFolderIsMadeOnThePool_data()
    {
        // opens is the number of opened() calls made before the event loop runs, that is, before
        // the job that makes the folder can report back.
        QTest::addColumn<int>("opens");
        QTest::newRow("opened once") << 1;
        QTest::newRow("opened again before the folder is there") << 2;
    }
    void aMissingFolderIsMadeOnThePool()
    {
        QFETCH(int, opens);
        PageFixture f;
        const QString folder = f.dir.filePath("screenshots");
        QVERIFY(!QFileInfo::exists(folder));
        for (int i = 0; i < opens; ++i)
            f.page.opened();
        f.list = f.page.findChild<QListView*>("listView");
        // The job's result needs the event loop, which has not run yet, so the view has no model
        // even if the folder is already made.
        QCOMPARE(f.list->model(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(f.list->model(), 5000);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(writeScreenshotPng(folder + "/late.png"));
        QTRY_COMPARE_WITH_TIMEOUT(f.shown(), QStringList{"late"}, 5000);
        // Once the folder is shown, opening again keeps its rows: the check is made at once,
        // without waiting for a new listing.
        f.page.opened();
        QCOMPARE(f.shown(), QStringList{"late"});
    }

    void aFolderOfScreenshotsTakesNoWatchPerFile()
    {
        PageFixture f;
        // Counted after the fixture is built and before the page is opened, so the difference
        // below comes from showing the folder.
        const int before = inotifyWatches();
        QStringList names;
        for (int i = 0; i < 40; ++i)
            names.append(QString("shot-%1.png").arg(i, 2, 10, QChar('0')));
        QVERIFY(f.open(names));
        // Rendering the page off screen makes the view lay out its rows and ask for their pictures
        // as it would on a real screen.
        f.page.resize(800, 600);
        f.page.grab();
        const QAbstractItemModel* model = f.list->model();
        const auto rowOf = [&](const QString& name) {
            for (int row = 0; row < model->rowCount(f.list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, f.list->rootIndex());
                if (index.data().toString() == name)
                    return index;
            }
            return QModelIndex();
        };
        // Every row asked, as a layout of unequal items does.
        for (int row = 0; row < model->rowCount(f.list->rootIndex()); ++row)
            model->index(row, 0, f.list->rootIndex()).data(Qt::DecorationRole);
        QVERIFY(rowOf("shot-07").isValid());
        QTRY_COMPARE_WITH_TIMEOUT(shownColor(rowOf("shot-07")), QColor(Qt::darkGreen), 5000);
        QVERIFY2(inotifyWatches() - before <= 2, qPrintable(QString::number(inotifyWatches() - before)));

        {
            QImage image(64, 36, QImage::Format_RGB32);
            image.fill(Qt::red);
            // Written beside the target and renamed over it, so shot-07.png becomes a different
            // file on disk, and a watch on the old file would not follow the new one. std::rename
            // replaces an existing target, which QFile::rename refuses to do. The format is named
            // because the ending .part tells Qt nothing.
            const QString part = f.dir.filePath("screenshots/shot-07.part");
            QVERIFY(image.save(part, "PNG"));
            QCOMPARE(std::rename(QFile::encodeName(part).constData(),
                                 QFile::encodeName(f.dir.filePath("screenshots/shot-07.png")).constData()),
                     0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(shownColor(rowOf("shot-07")), QColor(Qt::red), 5000);
        QCOMPARE(shownColor(rowOf("shot-08")), QColor(Qt::darkGreen));
    }

    // A watch descriptor closed before the kernel has settled its watches' removal holds the closing thread:
    // a page that goes drops its folder's watches at once and closes their descriptors only once that settled.
    void aPageThatGoesDropsItsWatchesAtOnceAndClosesThemLater()
    {
        // Pages of the tests before go first.
        QTRY_COMPARE_WITH_TIMEOUT(releasesAfterWatchesPending(), 0, 5000);
        // The baseline holds only after earlier releases are done; a descriptor closed late for
        // another page would otherwise spoil the count.
        const int watchesBefore = inotifyWatches();
        const int descriptorsBefore = inotifyDescriptors();
        auto f = std::make_unique<PageFixture>();
        QVERIFY(f->open({"a.png", "b.png"}));
        QVERIFY(inotifyWatches() > watchesBefore);
        f->page.closed();
        f.reset();
        // No wait here: the watches have to be gone as soon as the page is. The descriptors are
        // still open with one release pending, and the event loop run by the poll below lets that
        // release finish.
        QCOMPARE(inotifyWatches(), watchesBefore);
        QCOMPARE(releasesAfterWatchesPending(), 1);
        QVERIFY(inotifyDescriptors() > descriptorsBefore);
        QTRY_COMPARE_WITH_TIMEOUT(inotifyDescriptors(), descriptorsBefore, 5000);
        QCOMPARE(releasesAfterWatchesPending(), 0);
    }

    void copyFilesPutsEncodedFileAddresses()
    {
        PageFixture f;
        QVERIFY(f.open({"plain.png", "with space é.png"}));
        // Chosen against the alphabetical order, which shows that the clipboard follows the
        // choice.
        f.select({"with space é", "plain"});
        f.action("actionCopy_File_s")->trigger();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->formats(), QStringList{"text/uri-list"});
        const QString folder = QFileInfo(f.dir.filePath("screenshots")).absoluteFilePath();
        const QByteArray expected = QUrl::fromLocalFile(folder + "/with space é.png").toEncoded() + "\r\n" +
                                    QUrl::fromLocalFile(folder + "/plain.png").toEncoded() + "\r\n";
        QCOMPARE(data->data("text/uri-list"), expected);
        // Guards the expectation itself: it was built with Qt's own encoding, and this line pins
        // that to percent signs, with é as its two UTF-8 bytes C3 and A9.
        QVERIFY(expected.contains("with%20space%20%C3%A9.png"));
    }

    void uploadingSeveralMakesAnAlbum()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        routeImageHost(server);
        PageFixture f;
        QVERIFY(f.open({"one.png", "two.png"}));
        // The first argument is the base to which the image and album paths are added, the second
        // the pattern whose %1 becomes the album id.
        f.page.setImageHost(server.url("/3/"), "https://img.example/a/%1");
        f.select({"one", "two"});

        QString question;
        QString finished;
        ModalAnswerer answerer;
        // Answers are used in the order queued: first the question whether to upload, then the box
        // with the result. Both texts are stored for the checks after the trigger.
        answerer.thenAnswer(QMessageBox::Yes, &question);
        answerer.thenAnswer(QMessageBox::Ok, &finished);
        f.action("actionUpload")->trigger();
        // trigger returns only when the whole upload is over, since the modal boxes are answered
        // inside it; the checks from here on need no wait.
        QCOMPARE(answerer.remaining(), 0);
        QVERIFY(question.contains("upload 2 screenshots to 127.0.0.1"));
        QVERIFY(finished.contains("https://img.example/a/ALBUM1"));
        QCOMPARE(QApplication::clipboard()->text(), QString("https://img.example/a/ALBUM1"));
        QVERIFY(!f.page.uploadActive());

        const QList<LoopbackHttpServer::Request> requests = server.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].path, QString("/3/image"));
        QCOMPARE(requests[1].path, QString("/3/image"));
        QCOMPARE(requests[2].path, QString("/3/album"));
        // The hashes follow the selection, one before two, whichever image arrived first. The
        // album names its images by delete hash, so it can be asked for only after both uploads
        // have been answered.
        QCOMPARE(requests[2].body, QByteArray("deletehashes=dhone,dhtwo&title=Minecraft%20Screenshots&privacy=hidden"));
        QCOMPARE(requests[2].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(requests[2].header("Authorization"), ImgurUpload::authorization().trimmed());
        // The two files are read side by side, so either may reach the host first.
        const bool oneFirst = requests[0].body.contains("filename=\"one.png\"");
        QVERIFY(requests[oneFirst ? 1 : 0].body.contains("filename=\"two.png\""));
        for (int image = 0; image < 2; ++image) {
            QCOMPARE(requests[image].header("Accept"), QByteArray("application/json"));
            QVERIFY(requests[image].body.contains("Content-Type: image/png"));
            // The local path of the screenshots must not be sent along with the picture.
            QVERIFY(!requests[image].body.contains(f.dir.path().toUtf8()));
        }
    }

    void uploadingOneGivesItsLink()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        routeImageHost(server);
        PageFixture f;
        QVERIFY(f.open({"solo.png"}));
        f.page.setImageHost(server.url("/3/"), "https://img.example/a/%1");
        f.select({"solo"});
        ModalAnswerer answerer;
        answerer.thenAnswer(QMessageBox::Yes);
        answerer.thenAnswer(QMessageBox::Ok);
        f.action("actionUpload")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("https://img.example/solo.png"));
        QCOMPARE(server.requestCount("/3/image"), 1);
        // A single image needs no album, so the clipboard holds the image's own link.
        QCOMPARE(server.requestCount("/3/album"), 0);
    }

    void answeringNoSendsNothing()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        routeImageHost(server);
        PageFixture f;
        QVERIFY(f.open({"one.png", "two.png"}));
        f.page.setImageHost(server.url("/3/"), "https://img.example/a/%1");
        f.select({"one", "two"});
        QApplication::clipboard()->setText("unchanged");
        ModalAnswerer answerer;
        answerer.thenAnswer(QMessageBox::No);
        f.action("actionUpload")->trigger();
        QCOMPARE(answerer.remaining(), 0);
        // Runs the event loop for a moment, so that a request started in spite of the answer would
        // reach the server and be counted.
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(QApplication::clipboard()->text(), QString("unchanged"));
    }

    void failedUploadIsReportedAndMakesNoAlbum()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        // The status is a success and only the body reports the failure, so the upload has to read
        // the body and cannot go by the status.
        server.route("POST", "/3/image", Response::ok(R"({"success": false})"));
        PageFixture f;
        QVERIFY(f.open({"one.png", "two.png"}));
        f.page.setImageHost(server.url("/3/"), "https://img.example/a/%1");
        f.select({"one", "two"});
        ModalAnswerer answerer;
        // Only the question gets an answer. The failure box is not waited for: it is still a child
        // of the page when trigger has returned, which is how the loop below finds it.
        answerer.thenAnswer(QMessageBox::Yes);
        f.action("actionUpload")->trigger();
        QCOMPARE(server.requestCount("/3/album"), 0);
        QVERIFY(!f.page.uploadActive());
        bool reported = false;
        for (QMessageBox* box : f.page.findChildren<QMessageBox*>())
            reported = reported || (box->windowTitle() == "Failed to upload screenshots!" &&
                                    box->text().contains("Screenshot was not uploaded successfully"));
        QVERIFY(reported);
    }

    // An upload of several that fails is told once: by the question whether to try again, or else by one box in
    // the player's words, without Qt's text or the address.
    void aFailedAlbumUploadIsToldOnce_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("retry declined") << true;
        QTest::newRow("not asked") << false;
    }
    void aFailedAlbumUploadIsToldOnce()
    {
        QFETCH(bool, asked);
        LoopbackHttpServer server;
        QVERIFY(server.start());
        // A busy host is a failure that a second try may cure, so the prompt is asked if one is
        // set; without a prompt the page shows its own box.
        server.route("POST", "/3/image", Response::withStatus(503, "<html>busy</html>"));
        // Declared before the fixture, so it outlives the network context that points to it.
        CountingRetryPrompt prompt;
        PageFixture f;
        if (asked)
            f.net.prompt = &prompt;
        QVERIFY(f.open({"one.png", "two.png"}));
        f.page.setImageHost(server.url("/3/"), "https://img.example/a/%1");
        f.select({"one", "two"});
        ModalAnswerer answerer;
        answerer.thenAnswer(QMessageBox::Yes);
        f.action("actionUpload")->trigger();
        QCOMPARE(answerer.remaining(), 0);
        QVERIFY(!f.page.uploadActive());
        QCOMPARE(server.requestCount("/3/album"), 0);
        // Two images are being uploaded, yet the question comes once for both.
        QCOMPARE(prompt.asked, asked ? 1 : 0);
        QStringList shown;
        for (QMessageBox* box : f.page.findChildren<QMessageBox*>())
            shown.append(box->text());
        QCOMPARE(shown.size(), asked ? 0 : 1);
        if (asked)
            return;
        QVERIFY2(shown.first().contains("127.0.0.1 is busy or having trouble; try again later."),
                 qPrintable(shown.first()));
        QVERIFY2(!shown.first().contains("/3/image"), qPrintable(shown.first()));
    }

    void dropsOfOwnFilesAreRefused()
    {
        QTemporaryDir dir;
        ScreenshotsFSModel model;
        model.setRootPath(dir.path());
        QMimeData own;
        // One address inside the folder is enough to refuse the whole drop, even with a foreign
        // file ahead of it in the list.
        own.setUrls({QUrl::fromLocalFile("/elsewhere/x.png"), QUrl::fromLocalFile(dir.filePath("a.png"))});
        QVERIFY(!model.canDropMimeData(&own, Qt::CopyAction, -1, -1, model.index(dir.path())));
        QMimeData foreign;
        // The sibling's path starts with the same characters as the folder's. Comparing without
        // the separator would take the file for one of the folder's own and refuse it.
        foreign.setUrls({QUrl::fromLocalFile(dir.path() + "-other/x.png")});
        QVERIFY(model.canDropMimeData(&foreign, Qt::CopyAction, -1, -1, model.index(dir.path())));
    }

    // Files dropped from elsewhere are placed on the pool as the drop asks; a name already there and a link stay
    // out.
    void droppedFilesArePlacedOnThePool_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("sourceStays");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("copy") << int(Qt::CopyAction) << true << false;
        QTest::newRow("move") << int(Qt::MoveAction) << false << false;
        QTest::newRow("move from another file system") << int(Qt::MoveAction) << false << true;
    }
    void droppedFilesArePlacedOnThePool()
    {
        QFETCH(int, action);
        QFETCH(bool, sourceStays);
        QFETCH(bool, otherFileSystem);
        QTemporaryDir shots;
        // On Linux /dev/shm is a file system in memory. A rename cannot cross file systems, so a
        // move from there has to copy the file and then remove the source.
        QTemporaryDir elsewhere(otherFileSystem ? QString("/dev/shm/quill-drop-XXXXXX")
                                                : QDir::tempPath() + "/drop-XXXXXX");
        // Skipped where the second file system is absent or is the same one, since the row would
        // then only repeat the plain move.
        if (otherFileSystem && (!elsewhere.isValid() || QStorageInfo(elsewhere.path()) == QStorageInfo(shots.path())))
            QSKIP("needs /dev/shm on another file system than the temporary folder");
        // Different contents tell afterwards whose taken.png survived. The link points to an
        // existing file, so it is left out for being a link and not for leading nowhere.
        writeFixtureFile(elsewhere.filePath("new.png"), "new");
        writeFixtureFile(elsewhere.filePath("taken.png"), "theirs");
        writeFixtureFile(shots.filePath("taken.png"), "mine");
        QVERIFY(QFile::link(elsewhere.filePath("new.png"), elsewhere.filePath("link.png")));
        ScreenshotsFSModel model;
        model.setRootPath(shots.path());
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(elsewhere.filePath("new.png")),
                         QUrl::fromLocalFile(elsewhere.filePath("taken.png")),
                         QUrl::fromLocalFile(elsewhere.filePath("link.png"))});
        // The invalid parent index stands for the root folder here. A true answer only says that
        // the drop was taken on; the files are in place once the queues have settled.
        QVERIFY(model.dropMimeData(&dropped, Qt::DropAction(action), -1, -1, QModelIndex()));
        QVERIFY(diskQueuesSettled());
        QCOMPARE(readFixtureFile(shots.filePath("new.png")), QByteArray("new"));
        QCOMPARE(readFixtureFile(shots.filePath("taken.png")), QByteArray("mine"));
        QVERIFY(!QFileInfo(shots.filePath("link.png")).exists());
        // exists follows a link and would miss one that leads nowhere, so the link itself is
        // looked for too.
        QVERIFY(!QFileInfo(shots.filePath("link.png")).isSymLink());
        QCOMPARE(QFileInfo::exists(elsewhere.filePath("new.png")), sourceStays);
    }
};

QUILL_TEST(ScreenshotsPageTest)
#include "ScreenshotsPageTest.moc"
