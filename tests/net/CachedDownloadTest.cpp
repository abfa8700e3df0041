/*
 * Checks what a cached download leaves behind: the file on disk, the entry that describes it, the
 * saved index and the requests the server saw. Most cases follow one path: a route is set on the
 * server, an entry is resolved from the cache, a download is made for the two and run to its end,
 * and then entry, file and request log are compared. The fixture behind m_net owns server, cache
 * and folder and is made anew for each case, so request counts start from zero. Cases about
 * landing hold the thread pool to stop a download between its last byte and its file. The last
 * case needs none of this and only parses dates.
 */
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "CacheLookUpHere.h"
#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "filesystem/FileIO.h"
#include "filesystem/StagedBatch.h"
#include "net/Download.h"
#include "net/HttpDate.h"
#include "net/NetJob.h"
#include "platform/WorkPool.h"

using Response = LoopbackHttpServer::Response;
// Lets a whole reply be a column of a data table: QTest::addColumn and QFETCH carry values as
// QVariant, which needs the type declared, and the declaration must stand outside any namespace.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {
// The form the entries and the saved index are compared with: 32 lowercase hex digits. Empty data
// has a digest too, so it never gives an empty string.
QString md5Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// Bytes that differ along the body, so a short or shifted file shows.
QByteArray patternedBody(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    // The second term keeps the pattern from repeating every 256 bytes, which i * 7 alone would
    // do. Byte 0 is 0 and byte 1 is 7; byte 256 is (1792 + 1) & 0xff = 1, not 0 again.
    for (int i = 0; i < size; ++i)
        body[i] = char((i * 7 + i / 251) & 0xff);
    return body;
}

// The C locale keeps day and month names English on every machine, as HTTP dates need. Fractions
// of a second are dropped, so the date made can lie up to a second earlier than asked; negative
// seconds give a date in the past.
QByteArray httpDateIn(qint64 seconds)
{
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc().addSecs(seconds), "ddd, dd MMM yyyy HH:mm:ss 'GMT'")
        .toLatin1();
}
}  // namespace

// Cached downloads: the cache sink against a real cache and the loopback server.
class CachedDownloadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;

    // Gives back a download that has its context but has not started, so a case can connect to its
    // signals before running it.
    Net::Download::Ptr cachedDownload(const QString& path,
                                      const MetaEntry::Ptr& entry,
                                      Net::NetRequest::Options options = Net::NetRequest::Option::NoOptions)
    {
        auto download = Net::Download::makeCached(m_net->server()->url(path), entry, options);
        download->setContext(*m_net->context());
        return download;
    }

private Q_SLOTS:
    // Qt Test calls this before every case and every data row, so no row sees the files, entries
    // or requests of another. The base must be added before a case resolves a path under
    // "general".
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        HttpMetaCache* cache = m_net->useCache(m_net->dir()->filePath("metacache"));
        cache->addBase("general", m_net->dir()->filePath("cache"));
    }
    // Runs after a failed case too, since a failed check only returns from the case. By then the
    // case's own downloads are gone, so they do not outlive the context they were given.
    void cleanup() { m_net.reset(); }

    // Takes one entry through three downloads, with the server's request count going 1, 1, 2: a
    // full download, one answered from the cache, and one that only asks whether the file changed.
    void freshThenRevalidated()
    {
        const QByteArray body = "{\"index\":1}";
        m_net->server()->route(
            "GET", "/index.json",
            Response::ok(body).header("ETag", "\"v1\"").header("Cache-Control", "public, max-age=3600"));

        // First download: recorded with the file's MD5.
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "index.json");
        auto first = cachedDownload("/index.json", entry);
        QCOMPARE(first->objectName(), "CACHE:" + m_net->server()->url("/index.json").toString());
        QVERIFY(runToEnd(first.get()));
        QVERIFY2(first->wasSuccessful(), qPrintable(first->failReason()));
        QCOMPARE(readFixtureFile(entry->getFullPath()), body);
        QCOMPARE(entry->getMD5Sum(), md5Hex(body));
        // The cache compares this with the file's time on use; a different reading would rehash every file.
        QCOMPARE(entry->getLocalChangedTimestamp(),
                 QFileInfo(entry->getFullPath()).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch());
        QCOMPARE(entry->getETag(), "\"v1\"");
        QCOMPARE(entry->getMaximumAge(), 3600);
        QVERIFY(!entry->isStale());
        // The spy must exist before the save is asked for, or a signal sent early would be missed.
        // The index is read only after the signal, when it is on disk.
        QSignalSpy indexSaved(m_net->cache(), &HttpMetaCache::indexSaved);
        m_net->cache()->SaveNow();
        QVERIFY(indexSaved.wait(10000));
        const QJsonObject saved =
            QJsonDocument::fromJson(readFixtureFile(m_net->dir()->filePath("metacache"))).object();
        QCOMPARE(saved["entries"].toArray()[0].toObject()["md5sum"].toString(), md5Hex(body));

        // Inside max-age nothing is sent.
        MetaEntry::Ptr again = resolveHere(*m_net->cache(), "general", "index.json");
        // The very same entry object comes back, not an equal one, so what a download changes is
        // seen through both names.
        QCOMPARE(again, entry);
        auto second = cachedDownload("/index.json", again);
        QSignalSpy progress(second.get(), &Task::progress);
        QVERIFY(runToEnd(second.get()));
        QVERIFY(second->wasSuccessful());
        QCOMPARE(m_net->server()->requestCount("/index.json"), 1);
        // No progress at all shows that the download ended without any transfer, which the request
        // count alone would not tell.
        QCOMPARE(progress.count(), 0);

        // Stale: a conditional request, answered 304, leaves the file alone.
        const QDateTime modified = QFileInfo(entry->getFullPath()).lastModified();
        // Puts time between the two readings, so that a file written again would carry a later
        // modification time than the one just noted.
        QTest::qWait(20);
        // Eviction makes the entry count as stale but leaves its file in place. Both are needed
        // here: a fresh entry would send nothing, and without the file there would be nothing for
        // a 304 to confirm.
        QVERIFY(m_net->cache()->evictEntry(again));
        auto third = cachedDownload("/index.json", again);
        QVERIFY(runToEnd(third.get()));
        QVERIFY2(third->wasSuccessful(), qPrintable(third->failReason()));
        QCOMPARE(m_net->server()->requestCount("/index.json"), 2);
        QCOMPARE(m_net->server()->requests().last().header("If-None-Match"), QByteArray("\"v1\""));
        QCOMPARE(third->replyStatusCode(), 304);
        QCOMPARE(readFixtureFile(entry->getFullPath()), body);
        // The same content could also come from writing the file again; the unchanged time rules
        // that out.
        QCOMPARE(QFileInfo(entry->getFullPath()).lastModified(), modified);
        QCOMPARE(again->getMD5Sum(), md5Hex(body));
        QVERIFY(!again->isStale());
        // The confirmed entry is in the cache again after its eviction, still as the same object.
        QCOMPARE(m_net->cache()->getEntry("general", "index.json"), again);
    }

    // A validator may only be sent when there is a file to fall back on. With none on disk, a 304
    // would end the download with nothing to show for it.
    void conditionalHeadersOnlyWithAFile()
    {
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "f.txt");
        entry->setETag("\"old\"");
        entry->setRemoteChangedTimestamp("Sun, 06 Nov 1994 08:49:37 GMT");
        m_net->server()->route("GET", "/f.txt", Response::ok("fresh"));

        QVERIFY(runToEnd(cachedDownload("/f.txt", entry).get()));
        QVERIFY(!m_net->server()->requests().last().hasHeader("If-None-Match"));

        // The first run left the file on disk, so now the same validators must be sent. The entry
        // is made stale to get a request at all, and both values are set again so the check does
        // not rest on what the first download left in them.
        entry->setStale(true);
        entry->setETag("\"old\"");
        entry->setRemoteChangedTimestamp("Sun, 06 Nov 1994 08:49:37 GMT");
        QVERIFY(runToEnd(cachedDownload("/f.txt", entry).get()));
        QCOMPARE(m_net->server()->requests().last().header("If-None-Match"), QByteArray("\"old\""));
        QCOMPARE(m_net->server()->requests().last().header("If-Modified-Since"),
                 QByteArray("Sun, 06 Nov 1994 08:49:37 GMT"));
    }

    // An "Expires" row names its date as seconds from now; the date is made when the row runs, so a slow
    // machine between the table and the row cannot move it.
    void freshnessFromTheReply_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<qint64>("minMaxAge");
        QTest::addColumn<qint64>("maxMaxAge");
        QTest::addColumn<qint64>("currentAge");
        // Each row builds on this plain reply; header() gives back a changed reply and leaves this
        // one as it was, so headers of one row do not reach the next.
        const Response ok = Response::ok("body");
        // Zero stands for "add no Expires header", so a row cannot ask for a date of exactly now.
        const qint64 none = 0;
        QTest::newRow("max-age") << ok.header("Cache-Control", "max-age=120") << none << qint64(120) << qint64(120)
                                 << qint64(0);
        QTest::newRow("no max-age directive")
            << ok.header("Cache-Control", "no-cache") << none << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("cache-control wins over expires")
            << ok.header("Cache-Control", "max-age=5") << qint64(1000) << qint64(5) << qint64(5) << qint64(0);
        // A range, because the date holds whole seconds and time passes before the reply is read.
        // Made at 12:00:00.9, a date 100 seconds ahead reads 12:01:40, which is 99.1 seconds away
        // at best.
        QTest::newRow("expires ahead") << ok << qint64(100) << qint64(98) << qint64(100) << qint64(0);
        // The age comes out negative rather than being cut off at zero, with the same room for
        // rounding and delay.
        QTest::newRow("expires in the past") << ok << qint64(-100) << qint64(-102) << qint64(-98) << qint64(0);
        // A date that cannot be parsed counts as already expired, unlike a missing one, which gets
        // the default of the next row.
        QTest::newRow("expires unreadable")
            << ok.header("Expires", "soon") << none << qint64(-1) << qint64(-1) << qint64(0);
        // 604800 seconds are seven days (7 * 24 * 3600), the lifetime given when the reply says
        // nothing.
        QTest::newRow("nothing said") << ok << none << qint64(604800) << qint64(604800) << qint64(0);
        // The Age header is kept beside the maximum age and not taken off it: 600 stays 600 and 42
        // is recorded separately.
        QTest::newRow("age") << ok.header("Cache-Control", "max-age=600").header("Age", "42") << none << qint64(600)
                             << qint64(600) << qint64(42);
    }
    void freshnessFromTheReply()
    {
        QFETCH(Response, response);
        QFETCH(qint64, expiresIn);
        QFETCH(qint64, minMaxAge);
        QFETCH(qint64, maxMaxAge);
        QFETCH(qint64, currentAge);
        // Added here and not in the table for the reason given above the table; only rows with an
        // offset get the header.
        if (expiresIn != 0)
            response = response.header("Expires", httpDateIn(expiresIn));
        m_net->server()->route("GET", "/f", response);
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "f");
        QVERIFY(runToEnd(cachedDownload("/f", entry).get()));
        // One range check serves all rows; exact rows have equal bounds. The value is printed on
        // failure, as a bare comparison would not show it.
        QVERIFY2(entry->getMaximumAge() >= minMaxAge && entry->getMaximumAge() <= maxMaxAge,
                 qPrintable(QString::number(entry->getMaximumAge())));
        QCOMPARE(entry->getCurrentAge(), currentAge);
        QVERIFY(!entry->isEternal());
    }

    void eternalDownloads()
    {
        // The reply asks for the shortest lifetime there is, so only the option can be what keeps
        // the entry fresh below.
        m_net->server()->route("GET", "/lib.jar", Response::ok("jar").header("Cache-Control", "max-age=0"));
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "lib.jar");
        QVERIFY(runToEnd(cachedDownload("/lib.jar", entry, Net::NetRequest::Option::MakeEternal).get()));
        QVERIFY(entry->isEternal());
        QVERIFY(!resolveHere(*m_net->cache(), "general", "lib.jar")->isStale());
    }

    // A spare copy lands like any cached download, and its bytes wait for the index save, held or streamed.
    void spareCopiesAreDeferredToTheSave_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << 1000;
        QTest::newRow("large") << 3 * 1024 * 1024;
    }
    void spareCopiesAreDeferredToTheSave()
    {
        QFETCH(int, size);
        const QByteArray body = patternedBody(size);
        m_net->server()->route("GET", "/mod.jar", Response::ok(body));
        // The counter belongs to the whole process, not to this cache, so the case compares
        // against its value at the start instead of against zero.
        const qint64 before = StagedBatch::deferredData();
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "mod.jar");
        auto download = cachedDownload("/mod.jar", entry, Net::NetRequest::Option::SpareCopy);
        QVERIFY(runToEnd(download.get()));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QCOMPARE(readFixtureFile(entry->getFullPath()), body);
        QCOMPARE(entry->getMD5Sum(), md5Hex(body));
        // The file can already be read in full, yet every byte of it still counts as deferred:
        // 1000 for the small row, 3145728 for the large one.
        QCOMPARE(StagedBatch::deferredData() - before, qint64(size));

        QSignalSpy indexSaved(m_net->cache(), &HttpMetaCache::indexSaved);
        m_net->cache()->SaveNow();
        QVERIFY(indexSaved.wait(10000));
        // The signal's argument tells whether the save worked; its arrival alone does not.
        QVERIFY(indexSaved.first().first().toBool());
        // The save took over all that this download had deferred, so the count is back where it
        // began.
        QCOMPARE(StagedBatch::deferredData(), before);
        const QJsonObject saved =
            QJsonDocument::fromJson(readFixtureFile(m_net->dir()->filePath("metacache"))).object();
        QCOMPARE(saved["entries"].toArray()[0].toObject()["path"].toString(), "mod.jar");
    }

    void emptyBodyIsRecordedAsEmpty()
    {
        m_net->server()->route("GET", "/empty", Response::ok());
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "empty");
        // A leftover digest that must be replaced. If a body without data skipped the hashing,
        // this text would survive and the check below would show it.
        entry->setMD5Sum("stale-digest");
        QVERIFY(runToEnd(cachedDownload("/empty", entry).get()));
        QVERIFY(QFileInfo::exists(entry->getFullPath()));
        QCOMPARE(entry->getMD5Sum(), md5Hex(QByteArray()));
        QCOMPARE(resolveHere(*m_net->cache(), "general", "empty"), entry);
    }

    void failedDownloadLeavesTheEntryAlone()
    {
        m_net->server()->route("GET", "/f", Response::withStatus(500));
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "f");
        // runToEnd tells that the download ended, not that it went well, so it is true for a
        // failed one too.
        QVERIFY(runToEnd(cachedDownload("/f", entry).get()));
        // The entry was stale before the download and must stay so, and the cache must not hand it
        // out: a later request has to try again.
        QVERIFY(entry->isStale());
        QVERIFY(!m_net->cache()->getEntry("general", "f"));
    }

    // Small bodies are written on the pool, large ones stream into their file; either way the file is whole and
    // recorded by the time the download reports success, in a folder made for it.
    void fileIsWholeAtSuccess_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("held in memory") << 40 * 1024;
        QTest::newRow("streamed into its file") << 3 * 1024 * 1024;
    }
    void fileIsWholeAtSuccess()
    {
        QFETCH(int, size);
        const QByteArray body = patternedBody(size);
        m_net->server()->route("GET", "/logo.png", Response::ok(body).header("ETag", "\"e1\""));
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "logos/logo.png");
        auto download = cachedDownload("/logo.png", entry);
        QByteArray seen;
        QString recordedMd5, recordedETag;
        bool inCache = false;
        // The values are taken inside the signal, not after the run. Anything written or recorded
        // a moment later would be there by the time runToEnd returns and would hide that success
        // came too early.
        connect(download.get(), &Task::succeeded, this, [&] {
            seen = readFixtureFile(entry->getFullPath());
            recordedMd5 = entry->getMD5Sum();
            recordedETag = entry->getETag();
            inCache = m_net->cache()->getEntry("general", "logos/logo.png") == entry;
        });
        QVERIFY(runToEnd(download.get()));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        QCOMPARE(seen.size(), body.size());
        QVERIFY(seen == body);
        QCOMPARE(recordedMd5, md5Hex(body));
        QCOMPARE(recordedETag, "\"e1\"");
        QVERIFY(inCache);
        QCOMPARE(entry->getLocalChangedTimestamp(), fileTimeHere(entry->getFullPath()));
        // Hidden files are listed as well, so a temporary file left beside the finished one would
        // show.
        QCOMPARE(QDir(QFileInfo(entry->getFullPath()).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"logo.png"});
    }

    // A file that cannot be written or named fails the download: no success, no record, nothing under its name.
    void failedLandingReportsFailure_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("held, its folder is a file") << 4096 << true;
        QTest::newRow("held, a folder has its name") << 4096 << false;
        QTest::newRow("streamed, a folder has its name") << 3 * 1024 * 1024 << false;
    }
    void failedLandingReportsFailure()
    {
        QFETCH(int, size);
        QFETCH(bool, folderIsAFile);
        m_net->server()->route("GET", "/f.bin", Response::ok(patternedBody(size)));
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "sub/f.bin");
        const QString target = entry->getFullPath();
        const QString folder = QFileInfo(target).path();
        if (folderIsAFile) {
            // Makes the parent folder and then a plain file called "sub", so the folder for
            // "sub/f.bin" cannot be made and the write fails early.
            QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            // Makes a folder called "f.bin" where the file should go. The body can be written
            // beside it, but the last step, taking the name, must fail.
            QVERIFY(QDir().mkpath(target));
        }
        auto download = cachedDownload("/f.bin", entry);
        QSignalSpy succeeded(download.get(), &Task::succeeded);
        QVERIFY(runToEnd(download.get()));
        QVERIFY(!download->wasSuccessful());
        QCOMPARE(succeeded.count(), 0);
        // The file by its name; its path is for the log.
        QVERIFY2(download->failReason().contains("f.bin"), qPrintable(download->failReason()));
        QVERIFY2(!download->failReason().contains(folder), qPrintable(download->failReason()));
        QVERIFY(entry->isStale());
        QVERIFY(!m_net->cache()->getEntry("general", "sub/f.bin"));
        // Only in these rows is there a folder to list. The one name left is the folder that stood
        // in the way, so the staged body was removed.
        if (!folderIsAFile) {
            QVERIFY(QFileInfo(target).isDir());
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"f.bin"});
        }
    }

    // A download aborted or destroyed while its file waits for the pool reports no success and leaves no file
    // and no record; the same entry downloads afterwards as usual.
    void droppedWhileLanding_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("aborted") << false;
        QTest::newRow("destroyed") << true;
    }
    void droppedWhileLanding()
    {
        QFETCH(bool, destroy);
        const QByteArray body = patternedBody(8192);
        m_net->server()->route("GET", "/late.bin", Response::ok(body));
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "late.bin");
        auto download = cachedDownload("/late.bin", entry);
        QSignalSpy succeeded(download.get(), &Task::succeeded);
        QSignalSpy progress(download.get(), &Task::progress);
        {
            // The block keeps pool work from starting until release, which fixes the moment of the
            // drop: all bytes are received, but the file is not yet written.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            download->start();
            QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() == body.size(), 5000);
            // The reply's end follows its last progress; with the pool held, the body cannot land meanwhile.
            QTest::qWait(100);
            // Still running with the whole body received: success waits for the file, and the drop
            // below really hits the landing.
            QVERIFY(download->isRunning());
            if (destroy) {
                const QPointer<QObject> request(download.get());
                download.reset();
                // The request may be deleted through a posted event, which would not run by itself
                // inside this case. Sending such events now makes the pointer check below
                // meaningful while the pool is still held.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QVERIFY(!request);
            } else {
                QVERIFY(download->abort());
            }
            blocker.release();
        }
        // First the pool's work ends, then the events it posted to this thread are handled. In the
        // other order, a late success could arrive after the checks below had passed.
        QVERIFY(Platform::workPool()->waitForDone(5000));
        QCoreApplication::processEvents();
        QCOMPARE(succeeded.count(), 0);
        QVERIFY(!QFileInfo::exists(entry->getFullPath()));
        QVERIFY(entry->isStale());
        QVERIFY(!m_net->cache()->getEntry("general", "late.bin"));

        // A new download on the same entry shows that the dropped one left nothing behind that
        // blocks it.
        auto again = cachedDownload("/late.bin", entry);
        QVERIFY(runToEnd(again.get()));
        QVERIFY2(again->wasSuccessful(), qPrintable(again->failReason()));
        QCOMPARE(readFixtureFile(entry->getFullPath()), body);
    }

    // A job of cached downloads, one transfer at a time, reports each file whole and in the order asked, whatever
    // its size, and ends only once every file is in place.
    void jobEndsWithEveryFileInPlace()
    {
        // The largest body comes first, so a small one written faster would overtake it if order
        // were not kept. The empty body is there because it has no data to trigger a write.
        const QList<int> sizes = {3 * 1024 * 1024, 2048, 0, 40 * 1024};
        NetJob job("cached files", *m_net->context(), 1);
        QStringList reported, whole;
        QList<MetaEntry::Ptr> entries;
        for (int i = 0; i < sizes.size(); ++i) {
            const QString name = QString("f%1").arg(i);
            const QByteArray body = patternedBody(sizes.at(i));
            m_net->server()->route("GET", "/" + name, Response::ok(body));
            MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "job/" + name);
            entries.append(entry);
            auto download = Net::Download::makeCached(m_net->server()->url("/" + name), entry);
            // Name, body and entry are copied, as they are gone when this loop round ends and the
            // signal comes later. The two lists outlive the job's run and are shared by reference.
            connect(download.get(), &Task::succeeded, this, [&, name, body, entry] {
                reported.append(name);
                if (readFixtureFile(entry->getFullPath()) == body && entry->getMD5Sum() == md5Hex(body))
                    whole.append(name);
            });
            job.addNetAction(download);
        }
        // Nothing is waited for after this: the checks below hold only if the job's end comes
        // after the last file is in place.
        QVERIFY(runToEnd(&job));
        QVERIFY2(job.wasSuccessful(), qPrintable(job.failReason()));
        const QStringList all = {"f0", "f1", "f2", "f3"};
        QCOMPARE(reported, all);
        QCOMPARE(whole, all);
        for (const MetaEntry::Ptr& entry : std::as_const(entries))
            QCOMPARE(m_net->cache()->getEntry("general", entry->getRelativePath()), entry);
    }

    // A file touched since it was recorded costs no body when it still holds what was recorded: the server is
    // asked whether it changed, and the file's MD5 is checked before the answer vouches for it. One whose content
    // changed is downloaded whole by the job's next attempt.
    void aTouchedFileIsCheckedBeforeItIsVouchedFor_data()
    {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::newRow("content the same") << QByteArray("{\"index\":1}");
        QTest::newRow("content changed") << QByteArray("{\"index\":2}");
    }
    void aTouchedFileIsCheckedBeforeItIsVouchedFor()
    {
        QFETCH(QByteArray, onDisk);
        const QByteArray body = "{\"index\":1}";
        m_net->server()->route(
            "GET", "/index.json",
            Response::ok(body).header("ETag", "\"v1\"").header("Cache-Control", "public, max-age=3600"));
        // The first of the requests counted below; it records the file that is then touched.
        QVERIFY(runToEnd(cachedDownload("/index.json", resolveHere(*m_net->cache(), "general", "index.json")).get()));
        const QString path = m_net->cache()->getEntry("general", "index.json")->getFullPath();
        // Both contents have the same length, so size cannot tell them apart and only the digest
        // can.
        writeFixtureFile(path, onDisk);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Ten seconds ahead is different from the recorded time however coarse the file
            // system's clock is. This mismatch alone makes the entry stale, also when the content
            // is the same.
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(10), QFileDevice::FileModificationTime));
        }
        const qint64 touched = fileTimeHere(path);

        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "index.json");
        QVERIFY(entry->isStale());
        NetJob job("touched", *m_net->context(), 1);
        job.addNetAction(cachedDownload("/index.json", entry));
        // The revalidation's answer comes late enough for the pool to be taken before it.
        m_net->server()->route(
            "GET", "/index.json",
            Response::ok(body).header("ETag", "\"v1\"").header("Cache-Control", "public, max-age=3600").delayed(500));
        job.start();
        // The request must have left before the pool is taken, so that only handling the answer is
        // held up.
        QTRY_COMPARE_WITH_TIMEOUT(m_net->server()->requestCount("/index.json"), 2, 5000);
        {
            // The file is read on the pool, never on this thread: with the pool held, the answer waits.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            // Longer than the 500 ms delay of the reply, so the answer has arrived while the pool
            // is held. The job still running shows that it waits for the digest.
            QTest::qWait(700);
            QVERIFY(job.isRunning());
            blocker.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!job.isRunning(), 10000);
        QVERIFY2(job.wasSuccessful(), qPrintable(job.failReason()));

        QCOMPARE(FS::read(path), body);
        const auto requests = m_net->server()->requests();
        QCOMPARE(requests.at(1).header("If-None-Match"), QByteArray("\"v1\""));
        QCOMPARE(m_net->cache()->getEntry("general", "index.json"), entry);
        QVERIFY(!entry->isStale());
        QCOMPARE(entry->getMD5Sum(), md5Hex(body));
        // An unchanged file costs one conditional request, and the entry takes over the new file
        // time, so the next resolve finds it fresh without hashing again.
        if (onDisk == body) {
            QCOMPARE(requests.size(), 2);
            QCOMPARE(entry->getLocalChangedTimestamp(), touched);
            QCOMPARE(resolveHere(*m_net->cache(), "general", "index.json"), entry);
        } else {
            // Three requests: the first download, the conditional one whose answer the changed
            // file could not back up, and a whole download. The last must carry no validator, or
            // the server could answer 304 again.
            QCOMPARE(requests.size(), 3);
            QVERIFY(!requests.at(2).hasHeader("If-None-Match"));
            QCOMPARE(entry->getLocalChangedTimestamp(), fileTimeHere(path));
        }
    }

    void escapingPathDownloadsNothing()
    {
        m_net->server()->route("GET", "/evil", Response::ok("pwned"));
        // Resolving such a path still gives an entry; it is the download that refuses it.
        MetaEntry::Ptr entry = resolveHere(*m_net->cache(), "general", "../../evil.txt");
        auto download = cachedDownload("/evil", entry);
        QVERIFY(runToEnd(download.get()));
        QVERIFY(!download->wasSuccessful());
        QCOMPARE(download->failReason(), "Invalid download target");
        // The refusal comes before anything is sent, so no body is fetched for a target that
        // cannot be used.
        QCOMPARE(m_net->server()->requestCount("/evil"), 0);
        QVERIFY(!QFileInfo::exists(m_net->dir()->filePath("evil.txt")));
    }

    void httpDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime when(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        // The first three rows write one moment in the three forms HTTP allows. The second has a
        // two-digit year, 94, read as 1994, and the third pads the day with a space.
        QTest::newRow("IMF-fixdate") << "Sun, 06 Nov 1994 08:49:37 GMT" << when;
        QTest::newRow("RFC 850") << "Sunday, 06-Nov-94 08:49:37 GMT" << when;
        QTest::newRow("asctime") << "Sun Nov  6 08:49:37 1994" << when;
        QTest::newRow("wrong weekday still dated") << "Mon, 06 Nov 1994 08:49:37 GMT" << when;
        // Text that gives no date is expected as a default QDateTime. Invalid values compare
        // equal, so one comparison serves these rows as well.
        QTest::newRow("not a date") << "tomorrow" << QDateTime();
        QTest::newRow("impossible day") << "Sun, 31 Feb 1994 08:49:37 GMT" << QDateTime();
    }
    void httpDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(Net::parseHttpDate(text), expected);
    }
};

QUILL_TEST(CachedDownloadTest)
#include "CachedDownloadTest.moc"
