/*
 * Runs the residents strip against a loopback community site and a loopback face server, and reads
 * the outcome back from the strip's child labels. A typical test starts the rig, sets the
 * residents reply, signs in and builds the strip, which then loads by itself. Replies come through
 * the event loop, so network results are polled with a timeout, while sign-out and language
 * changes are compared at once. The strip works on raw pointers to the rig's session and network
 * manager, so it has to be destroyed before the rig.
 */
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTest>

#include "FakeCommunitySite.h"
#include "TestRegistry.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ui/QuillmereResidents.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Keeps the order and drops no duplicates, so a test can send names that clash. {"Miner_1", true}
// becomes {"version":1,"residents":[{"name":"Miner_1","online":true}]}.
QJsonObject residentsReply(const QList<QPair<QString, bool>>& residents)
{
    QJsonArray list;
    for (const auto& [name, online] : residents)
        list.append(QJsonObject{{"name", name}, {"online", online}});
    return {{"version", 1}, {"residents", list}};
}

// A single flat colour in a lossless format: a test can sample a pixel of the shown face and
// expect exactly this colour.
QByteArray facePng(QColor colour)
{
    QImage face(8, 8, QImage::Format_ARGB32);
    face.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "png");
    return bytes;
}

// The fake site, a face service and a session holding a token.
struct ResidentsRig
{
    FakeCommunitySite site;
    LoopbackHttpServer faces;
    QNetworkAccessManager network;
    // Members go in reverse order, so the session is destroyed before the network manager it
    // points to.
    std::unique_ptr<QuillmereSession> session;

    // Leaves the session null on failure, so signIn() and strip() may only be called once this
    // returned true.
    bool start()
    {
        if (!site.start() || !faces.start())
            return false;
        site.routeJson("GET", "profile", FakeCommunitySite::profile());
        session = std::make_unique<QuillmereSession>(QuillmereSessionContext{&network, site.origin(), {}}, nullptr);
        return true;
    }
    // QVERIFY returns from this helper only; a failure is recorded, but the calling test runs on.
    void signIn()
    {
        session->restoreToken(FakeCommunitySite::token);
        QVERIFY(session->hasToken());
    }
    // The caller owns the strip, which has no parent. The language is set explicitly so that
    // expected texts do not rest on the widget's starting language.
    std::unique_ptr<QuillmereResidents> strip(bool french = false)
    {
        auto made = std::make_unique<QuillmereResidents>(session.get(), &network, QUrl(faces.url("/faces").toString()),
                                                         nullptr);
        made->setFrench(french);
        return made;
    }
};

// The label is found by object name and used without a null check, so the strip must have it in
// all its states, signed out included.
QString summaryOf(const QuillmereResidents& strip)
{
    return strip.findChild<QLabel*>("residentSummary")->text();
}

// The summary and the page title are labels too, so faces are told apart by their residentFace
// property; a label without it reads as false. A redraw may delete these labels, so fetch the list
// again after a reload.
QList<QLabel*> facesOf(const QuillmereResidents& strip)
{
    QList<QLabel*> faces;
    for (QLabel* label : strip.findChildren<QLabel*>())
        if (label->property("residentFace").toBool())
            faces << label;
    return faces;
}
}  // namespace

class QuillmereResidentsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The number online picks the French noun, not the total: 1/3 gives "Habitant", while 0/2 and
    // 2/2 give "Habitants". English keeps "Residents" even for 1/3.
    void summarisesWhoIsOnline_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QList<bool>>("online");
        QTest::addColumn<QString>("summary");
        QTest::newRow("English, two of three") << false << QList<bool>{true, true, false} << "Residents online · 2/3";
        QTest::newRow("English, one") << false << QList<bool>{true, false, false} << "Residents online · 1/3";
        QTest::newRow("French, exactly one") << true << QList<bool>{false, true, false} << "Habitant en ligne · 1/3";
        QTest::newRow("French, none") << true << QList<bool>{false, false} << "Habitants en ligne · 0/2";
        QTest::newRow("French, two") << true << QList<bool>{true, true} << "Habitants en ligne · 2/2";
        // An empty list is a valid reply and counts as 0/0; it is not the unavailable state.
        QTest::newRow("empty list") << false << QList<bool>{} << "Residents online · 0/0";
    }
    void summarisesWhoIsOnline()
    {
        QFETCH(bool, french);
        QFETCH(QList<bool>, online);
        QFETCH(QString, summary);
        ResidentsRig rig;
        QVERIFY(rig.start());
        QList<QPair<QString, bool>> residents;
        // Numbered names keep the residents distinct, since clashing names would have the whole
        // reply refused.
        for (int i = 0; i < online.size(); ++i)
            residents.append({QString("Miner_%1").arg(i), online.at(i)});
        rig.site.routeJson("GET", "residents", residentsReply(residents));
        rig.signIn();
        const auto strip = rig.strip(french);
        QTRY_COMPARE_WITH_TIMEOUT(summaryOf(*strip), summary, 10000);
        // Offline residents get a face as well, so the count matches the whole list.
        QCOMPARE(facesOf(*strip).size(), online.size());
        for (QLabel* face : facesOf(*strip)) {
            // The expected suffix follows the face's own online property, so the check does not
            // depend on the order of the faces.
            const bool lit = face->property("online").toBool();
            QCOMPARE(face->accessibleName().endsWith(french ? (lit ? " · En ligne" : " · Déconnecté")
                                                            : (lit ? " · Online" : " · Offline")),
                     true);
        }
    }

    // One bad entry refuses the whole reply: names are compared without case, and "yes" is not
    // converted to a boolean. The last row has a well-formed body, so only its status 500 can
    // cause the refusal.
    void refusedRepliesShowPresenceUnavailable_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("status");
        QTest::newRow("names differing only in case") << residentsReply({{"Miner_1", true}, {"miner_1", false}}) << 200;
        QTest::newRow("online as a string")
            << QJsonObject{{"version", 1},
                           {"residents", QJsonArray{QJsonObject{{"name", "Miner_1"}, {"online", "yes"}}}}}
            << 200;
        QTest::newRow("server error") << residentsReply({{"Miner_1", true}}) << 500;
    }
    void refusedRepliesShowPresenceUnavailable()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, status);
        ResidentsRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("GET", "residents", reply, status);
        rig.signIn();
        const auto strip = rig.strip();
        QTRY_COMPARE_WITH_TIMEOUT(summaryOf(*strip), QString("Resident presence unavailable."), 10000);
        QVERIFY(facesOf(*strip).isEmpty());
    }

    void anOversizedListIsRefused()
    {
        ResidentsRig rig;
        QVERIFY(rig.start());
        // The size is taken from the session's own limit, so the reply stays 4096 bytes too long
        // if that limit changes.
        rig.site.server().route("GET", rig.site.apiPath("residents"),
                                Response::generated(QuillmereSession::maxBodySize + 4096));
        rig.signIn();
        const auto strip = rig.strip();
        QTRY_COMPARE_WITH_TIMEOUT(summaryOf(*strip), QString("Resident presence unavailable."), 10000);
    }

    void followsTheSessionsCredentials()
    {
        ResidentsRig rig;
        QVERIFY(rig.start());
        // The 300 ms delay holds the reply back long enough for the loading text to be seen after
        // signing in.
        rig.site.server().route("GET", rig.site.apiPath("residents"),
                                Response::ok(QJsonDocument(residentsReply({{"Miner_1", true}})).toJson()).delayed(300));
        // Built before signing in, unlike in the other tests, so the strip has to react to the
        // token arriving later.
        const auto strip = rig.strip();
        QCOMPARE(summaryOf(*strip), QString("Connect Discord to see the residents."));
        QCOMPARE(rig.site.requestsTo("residents").size(), 0);
        rig.signIn();
        QCOMPARE(summaryOf(*strip), QString("Loading residents…"));
        QTRY_COMPARE_WITH_TIMEOUT(summaryOf(*strip), QString("Residents online · 1/1"), 10000);
        // Each request carries the session's token.
        QCOMPARE(rig.site.requestsTo("residents").last().header("Authorization"),
                 QByteArray("Bearer ") + FakeCommunitySite::token);
        rig.session->clearCredentials();
        // No wait here: the faces and the count must be gone as soon as clearCredentials()
        // returns.
        QCOMPARE(summaryOf(*strip), QString("Connect Discord to see the residents."));
        QVERIFY(facesOf(*strip).isEmpty());
    }

    void anIdenticalReplyRendersNothingAgain()
    {
        ResidentsRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("GET", "residents", residentsReply({{"Miner_1", true}, {"Builder", false}}));
        rig.signIn();
        const auto strip = rig.strip();
        QTRY_COMPARE_WITH_TIMEOUT(facesOf(*strip).size(), 2, 10000);
        // QPointer turns null when its label is deleted, which reveals a redraw.
        const QPointer<QLabel> first = facesOf(*strip).first();
        strip->reload();
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.requestsTo("residents").size(), 2, 10000);
        // The count rises when the server gets the request, before the strip has handled the
        // reply; the pause gives an unwanted redraw time to happen.
        QTest::qWait(100);
        QVERIFY(first);
        QCOMPARE(facesOf(*strip).first(), first.data());

        // A changed list is drawn anew.
        rig.site.routeJson("GET", "residents", residentsReply({{"Miner_1", false}, {"Builder", false}}));
        strip->reload();
        QTRY_COMPARE_WITH_TIMEOUT(summaryOf(*strip), QString("Residents online · 0/2"), 10000);
        // The old label may be deleted a little after the new summary appears, so its end is
        // polled.
        QTRY_VERIFY(!first);
    }

    void facesAreFetchedOnceAndGreyWhenOffline()
    {
        ResidentsRig rig;
        QVERIFY(rig.start());
        const QColor colour(200, 100, 40);
        // The face path carries the name in lower case, although the list says "Miner_1".
        rig.faces.route("GET", "/faces/render/FACE/miner_1/JAVA", Response::ok(facePng(colour)));
        rig.site.routeJson("GET", "residents", residentsReply({{"Miner_1", true}}));
        rig.signIn();
        const auto strip = rig.strip();
        QTRY_COMPARE_WITH_TIMEOUT(facesOf(*strip).size(), 1, 10000);
        // The picture arrives by its own request, after the label exists.
        QTRY_VERIFY_WITH_TIMEOUT(!facesOf(*strip).first()->pixmap().isNull(), 10000);
        QCOMPARE(facesOf(*strip).first()->pixmap().toImage().pixelColor(4, 4), colour);

        rig.site.routeJson("GET", "residents", residentsReply({{"Miner_1", false}}));
        strip->reload();
        QTRY_COMPARE_WITH_TIMEOUT(summaryOf(*strip), QString("Residents online · 0/1"), 10000);
        // The weights 11, 16 and 5 add up to 32: (2200 + 1600 + 200) / 32 = 125.
        const int grey = (11 * 200 + 16 * 100 + 5 * 40) / 32;
        QCOMPARE(facesOf(*strip).first()->pixmap().toImage().pixelColor(4, 4), QColor(grey, grey, grey));
        // Still one request after both states: the grey face is made from the picture already
        // fetched.
        QCOMPARE(rig.faces.requestCount("/faces/render/FACE/miner_1/JAVA"), 1);
    }

    void greyKeepsAlphaAndWeighsTheChannels()
    {
        QImage face(2, 1, QImage::Format_ARGB32);
        face.setPixel(0, 0, qRgba(255, 0, 0, 255));
        face.setPixel(1, 0, qRgba(10, 250, 31, 128));
        const QImage grey = QuillmereResidents::greyFace(face);
        // 11 * 255 / 32 is 87.66, and integer division cuts it to 87.
        QCOMPARE(grey.pixel(0, 0), qRgba(87, 87, 87, 255));
        // (110 + 4000 + 155) / 32 gives 133; the alpha of 128 must come through unchanged.
        const int mixed = (11 * 10 + 16 * 250 + 5 * 31) / 32;
        QCOMPARE(grey.pixel(1, 0), qRgba(mixed, mixed, mixed, 128));
    }

    void languageChangesRenderAtOnce()
    {
        ResidentsRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("GET", "residents", residentsReply({{"Miner_1", true}}));
        rig.signIn();
        const auto strip = rig.strip();
        QTRY_COMPARE_WITH_TIMEOUT(summaryOf(*strip), QString("Residents online · 1/1"), 10000);
        const QPointer<QLabel> face = facesOf(*strip).first();
        // Setting the language already in use must not redraw, so the label survives.
        strip->setFrench(false);
        QVERIFY(face);
        strip->setFrench(true);
        QCOMPARE(summaryOf(*strip), QString("Habitant en ligne · 1/1"));
        // The tooltip shows the name in lower case, as the face path does.
        QCOMPARE(facesOf(*strip).first()->toolTip(), QString("miner_1 · En ligne"));
    }

    void pageTitleIsPlainText()
    {
        ResidentsRig rig;
        QVERIFY(rig.start());
        const auto strip = rig.strip();
        // A label left to detect the format itself would take this title for rich text and hide
        // the tags.
        strip->setPageTitle("<b>Play</b>");
        auto* title = strip->findChild<QLabel*>("residentPageTitle");
        QCOMPARE(title->text(), QString("<b>Play</b>"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
    }
};

// The class has Q_OBJECT in a source file, so its moc file must be included after it.
QUILL_TEST(QuillmereResidentsTest)
#include "QuillmereResidentsTest.moc"
