#include <QTest>

#include "TestRegistry.h"
#include "net/FailureText.h"

// What the player reads of a failed request: the host and what happened, never Qt's text or the address.
class FailureTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void whatHappenedIsToldByKind_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, QNetworkReply::NetworkError error, int status, const char* text) {
            QTest::newRow(name) << int(error) << status << QString(text);
        };
        row("host not found", QNetworkReply::HostNotFoundError, 0, "api.example.org could not be reached.");
        row("refused connection", QNetworkReply::ConnectionRefusedError, 0, "api.example.org could not be reached.");
        row("timed out", QNetworkReply::TimeoutError, 0, "api.example.org took too long to answer.");
        row("stalled and given up", QNetworkReply::OperationCanceledError, 0,
            "api.example.org took too long to answer.");
        row("gateway timeout", QNetworkReply::UnknownServerError, 504, "api.example.org took too long to answer.");
        row("busy", QNetworkReply::ServiceUnavailableError, 503,
            "api.example.org is busy or having trouble; try again later.");
        row("rate limited", QNetworkReply::UnknownContentError, 429,
            "api.example.org is busy or having trouble; try again later.");
        row("bad request", QNetworkReply::ProtocolInvalidOperationError, 400, "api.example.org refused the request.");
        row("forbidden", QNetworkReply::ContentAccessDenied, 403, "api.example.org refused the request.");
        row("not found", QNetworkReply::ContentNotFoundError, 404, "api.example.org does not have what was asked for.");
        row("broken protocol", QNetworkReply::ProtocolFailure, 0,
            "api.example.org answered with something unreadable.");
    }
    void whatHappenedIsToldByKind()
    {
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(QString, text);
        const QUrl address("https://user:secret@api.example.org/v2/project/sodium?key=k");
        const QString qtText =
            "Error transferring " + address.toString(QUrl::RemoveUserInfo) + " - server replied: Nope";
        const Net::FailureText failure =
            Net::describeFailure(address, QNetworkReply::NetworkError(error), status, qtText);
        QCOMPARE(failure.text, text);
        // Qt's text and the address stay for the log, without the user's credentials.
        QVERIFY2(failure.details.contains(qtText), qPrintable(failure.details));
        QVERIFY2(failure.details.contains("api.example.org/v2/project/sodium"), qPrintable(failure.details));
        QVERIFY2(!failure.details.contains("secret"), qPrintable(failure.details));
    }

    void whatThePlayerWasDoingLeads()
    {
        QCOMPARE(Net::doingFailed("Could not download Sodium", "cdn.example.org could not be reached."),
                 QString("Could not download Sodium: cdn.example.org could not be reached."));
        // An address without a host, such as a file, is named by its file.
        QCOMPARE(Net::tooLargeAnswer(QUrl::fromLocalFile("/tmp/packs/index.json"), 1024),
                 QString("The answer from index.json is larger than 1.00 KiB."));
    }
};

QUILL_TEST(FailureTextTest)
#include "FailureTextTest.moc"
