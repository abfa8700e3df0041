#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "FakeSignInServices.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "SkinImages.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "net/NetJob.h"
#include "platform/WorkPool.h"
#include "skins/CapeChange.h"
#include "skins/SkinDelete.h"
#include "skins/SkinUpload.h"

namespace {
constexpr auto token = "skin-token-SECRET";

struct Part
{
    QByteArray headers;
    QByteArray body;
};

// The parts of a multipart body, in order.
QList<Part> multipartParts(const QByteArray& contentType, const QByteArray& body)
{
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return {};
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    QList<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype from = body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        if (body.mid(from, 2) == "--")
            break;
        const qsizetype next = body.indexOf(delimiter, from);
        if (next < 0)
            break;
        // Each part: CRLF, headers, CRLF CRLF, body, CRLF before the next delimiter.
        const QByteArray piece = body.mid(from + 2, next - from - 4);
        const qsizetype split = piece.indexOf("\r\n\r\n");
        parts.append({piece.left(split), piece.mid(split + 4)});
        from = next;
    }
    return parts;
}

struct RequestBed
{
    RequestBed()
    {
        fake.serveSkinChanges();
        SkinImages::write(dir.filePath("local-name.png"), SkinImages::patterned());
    }
    QString base() { return net.server()->url("/").toString(QUrl::RemovePath); }
    bool run(const Net::NetRequest::Ptr& request)
    {
        job = makeShared<NetJob>("skin test", *net.context(), 1);
        job->setAskRetry(false);
        job->addNetAction(request);
        return runToEnd(job.get());
    }
    LoopbackHttpServer::Request only()
    {
        const auto requests = net.server()->requests();
        return requests.size() == 1 ? requests.first() : LoopbackHttpServer::Request{};
    }

    NetTestFixture net;
    bool started = net.start();
    FakeSignInServices fake{net.server(), net.context()};
    QTemporaryDir dir;
    NetJob::Ptr job;
};
}  // namespace

class SkinRequestsTest : public QObject
{
    Q_OBJECT

private slots:
    void uploadSendsFileThenVariantWithTheBearerToken()
    {
        RequestBed bed;
        QVERIFY(bed.started);
        const QString path = bed.dir.filePath("local-name.png");
        QVERIFY(bed.run(SkinUpload::make(bed.base(), token, path, "SLIM")));
        QVERIFY(bed.job->wasSuccessful());
        const auto request = bed.only();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QString(FakeSignInServices::skinsPath));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + token);
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
        const QList<Part> parts = multipartParts(request.header("Content-Type"), request.body);
        QCOMPARE(parts.size(), 2);
        QVERIFY(parts[0].headers.contains("Content-Disposition: form-data; name=\"file\"; filename=\"skin.png\""));
        QVERIFY(parts[0].headers.contains("Content-Type: image/png"));
        QCOMPARE(parts[0].body, readFile(path));
        QVERIFY(parts[1].headers.contains("Content-Disposition: form-data; name=\"variant\""));
        QCOMPARE(parts[1].body, QByteArray("SLIM"));
    }

    void repeatedUploadReadsTheFileAgain()
    {
        RequestBed bed;
        const QString path = bed.dir.filePath("local-name.png");
        int calls = 0;
        bed.net.server()->route("POST", FakeSignInServices::skinsPath, [&](const LoopbackHttpServer::Request&) {
            // The file changes while the first attempt is answered with a server error.
            if (++calls == 1) {
                SkinImages::write(path, SkinImages::filled(64, 64, Qt::red));
                return LoopbackHttpServer::Response::withStatus(500);
            }
            return LoopbackHttpServer::Response::ok();
        });
        QVERIFY(bed.run(SkinUpload::make(bed.base(), token, path, "CLASSIC")));
        QVERIFY(bed.job->wasSuccessful());
        const auto requests = bed.net.server()->requests();
        QCOMPARE(requests.size(), 2);
        const QList<Part> parts = multipartParts(requests.last().header("Content-Type"), requests.last().body);
        QCOMPARE(parts.value(0).body, SkinImages::png(SkinImages::filled(64, 64, Qt::red)));
    }

    void profileChanges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("skin reset") << "reset" << QByteArray("DELETE") << FakeSignInServices::activeSkinPath
                                    << QByteArray() << QByteArray();
        QTest::newRow("cape equipped") << "c1" << QByteArray("PUT") << FakeSignInServices::activeCapePath
                                       << QByteArray("{\"capeId\":\"c1\"}") << QByteArray("application/json");
        QTest::newRow("cape with quotes stays one JSON string")
            << "a\"b" << QByteArray("PUT") << FakeSignInServices::activeCapePath
            << QByteArray("{\"capeId\":\"a\\\"b\"}") << QByteArray("application/json");
        QTest::newRow("cape taken off") << "" << QByteArray("DELETE") << FakeSignInServices::activeCapePath
                                        << QByteArray() << QByteArray();
    }
    void profileChanges()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        RequestBed bed;
        Net::NetRequest::Ptr request;
        if (kind == "reset")
            request = SkinDelete::make(bed.base(), token);
        else
            request = CapeChange::make(bed.base(), token, kind);
        QVERIFY(bed.run(request));
        QVERIFY(bed.job->wasSuccessful());
        const auto sent = bed.only();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Content-Type"), contentType);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer ") + token);
    }

    // A file the upload cannot send ends it with the reason, and nothing reaches the server.
    void unsendableFilesFailBeforeTheRequest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing"
                                 << "local-name.png";
        QTest::newRow("over the bound") << "large"
                                        << "larger than";
        QTest::newRow("a link") << "link"
                                << "is a link";
    }
    void unsendableFilesFailBeforeTheRequest()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        RequestBed bed;
        QString path = bed.dir.filePath("local-name.png");
        if (kind == "missing") {
            QVERIFY(QFile::remove(path));
        } else if (kind == "large") {
            writeFixtureFile(path, QByteArray(SkinUpload::maxSkinBytes + 1, 'x'));
        } else {
            const QString link = bed.dir.filePath("link.png");
            QVERIFY(QFile::link(path, link));
            path = link;
        }
        QVERIFY(bed.run(SkinUpload::make(bed.base(), token, path, "CLASSIC")));
        QVERIFY(!bed.job->wasSuccessful());
        QVERIFY2(bed.job->failReason().contains(reason, Qt::CaseInsensitive), qPrintable(bed.job->failReason()));
        QVERIFY(bed.net.server()->requests().isEmpty());
    }

    // An abort while the file is read on the pool ends the upload aborted; the read's end sends nothing.
    void abortWhileTheFileIsReadSendsNothing()
    {
        RequestBed bed;
        auto upload = SkinUpload::make(bed.base(), token, bed.dir.filePath("local-name.png"), "CLASSIC");
        upload->setContext(*bed.net.context());
        upload->start();
        QVERIFY(upload->isRunning());
        QVERIFY(upload->abort());
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCoreApplication::sendPostedEvents();
        QTest::qWait(50);
        QVERIFY(!upload->isRunning());
        QVERIFY(upload->wasAborted());
        QVERIFY(bed.net.server()->requests().isEmpty());
    }

    void serverErrorFailsTheRequest()
    {
        RequestBed bed;
        bed.net.server()->route("DELETE", FakeSignInServices::activeSkinPath,
                                LoopbackHttpServer::Response::withStatus(404));
        QVERIFY(bed.run(SkinDelete::make(bed.base(), token)));
        QVERIFY(!bed.job->wasSuccessful());
    }

    void tokenGoesOnlyToSecureAddressesAndNeverToTheLog()
    {
        RequestBed bed;
        LogCapture log(true);
        // A host name is not known to stay on this machine, so plain http to it is refused.
        const QString byName = QString("http://localhost:%1").arg(bed.net.server()->port());
        const QString path = bed.dir.filePath("local-name.png");
        for (const Net::NetRequest::Ptr& request :
             {Net::NetRequest::Ptr(SkinUpload::make(byName, token, path, "CLASSIC")),
              Net::NetRequest::Ptr(SkinDelete::make(byName, token)),
              Net::NetRequest::Ptr(CapeChange::make(byName, token, "c1"))}) {
            QVERIFY(bed.run(request));
            QVERIFY(!bed.job->wasSuccessful());
        }
        QVERIFY(bed.net.server()->requests().isEmpty());
        // A secure one succeeds, and still nothing logs the token.
        QVERIFY(bed.run(SkinUpload::make(bed.base(), token, path, "CLASSIC")));
        QVERIFY(bed.job->wasSuccessful());
        QVERIFY(!log.lines().join('\n').contains(token));
    }
};

QUILL_GUI_TEST(SkinRequestsTest)
#include "SkinRequestsTest.moc"
