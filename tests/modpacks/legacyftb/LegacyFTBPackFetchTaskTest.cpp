/*
 * Exercises LegacyFTB::PackFetchTask in two ways: by handing XML straight to the static
 * parseAndAddPacks(), and by running fetch() and fetchPrivate() against a loopback server. The
 * parser tests need only a byte array and a list, and check the parsed fields, the repair and
 * broken flags and the logged warnings. The network tests put answers on the fake server first,
 * then attach signal spies, then start the fetch, and judge the outcome by the signals and by the
 * requests the server saw. init() gives each test and each data row a new server and task, and
 * cleanup() takes them down in reverse order.
 */
#include <QSignalSpy>
#include <QTest>

#include "FakeLegacyFtbServer.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modpacks/legacyftb/LegacyFTBPackFetchTask.h"

using LegacyFTB::Modpack;
using LegacyFTB::ModpackList;
using LegacyFTB::PackType;

namespace {
// Starts from an empty list and parses as ThirdParty, so the result holds just what the XML added.
// Callers that don't pass ok lose the parse result and have to check the list's size instead.
ModpackList parsedLegacyList(const QByteArray& xml, bool* ok = nullptr)
{
    ModpackList list;
    const bool parsed = LegacyFTB::PackFetchTask::parseAndAddPacks(xml, PackType::ThirdParty, list);
    if (ok)
        *ok = parsed;
    return list;
}
}  // namespace

// Reading the legacy FTB pack lists, and fetching the public, third party and private lists from the server.
class LegacyFTBPackFetchTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    // Built from the server that m_net owns, as the task is built from its context, so both are
    // declared after m_net. Members are destroyed in reverse order of declaration, which matches
    // the order in cleanup().
    std::unique_ptr<FakeLegacyFtbServer> m_ftb;
    std::unique_ptr<LegacyFTB::PackFetchTask> m_task;

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        // QVERIFY returns from init() on failure, so nothing is built on a server that didn't
        // start.
        QVERIFY(m_net->start());
        m_ftb = std::make_unique<FakeLegacyFtbServer>(*m_net->server());
        m_ftb->install(*m_net->context());
        m_task = std::make_unique<LegacyFTB::PackFetchTask>(*m_net->context());
    }
    void cleanup()
    {
        // The task goes first, while the server and the context it was built on still exist.
        m_task.reset();
        m_ftb.reset();
        m_net.reset();
    }

    void versionsAreCleaned_data()
    {
        QTest::addColumn<FakeLegacyFtbServer::Attributes>("attributes");
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<bool>("repaired");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QStringList>("warnings");
        using A = FakeLegacyFtbServer::Attributes;
        // The expected warnings are fragments, matched by position: the first one listed must
        // occur in the first warning logged, and so on.
        const QString removed = "Removed some empty versions from";
        const QString added = "Added current version to oldVersions because oldVersions was empty!";
        QTest::newRow("clean list") << A{{"oldVersions", "1.0;1.1"}, {"version", "1.1"}} << QStringList{"1.0", "1.1"}
                                    << false << false << QStringList();
        QTest::newRow("an empty entry inside")
            << A{{"oldVersions", "1.0;;1.1"}} << QStringList{"1.0", "1.1"} << true << false << QStringList{removed};
        // Splitting ";" leaves only empty entries. Removing them gives the first warning and an
        // empty list, and the current version "2.0" then fills it, which gives the second.
        QTest::newRow("only a semicolon") << A{{"oldVersions", ";"}, {"version", "2.0"}} << QStringList{"2.0"} << true
                                          << false << QStringList{removed, added};
        // A missing attribute ends like a lone semicolon, with the same two warnings in the same
        // order.
        QTest::newRow("no oldVersions") << A{{"version", "2.0"}} << QStringList{"2.0"} << true << false
                                        << QStringList{removed, added};
        // With no current version to fall back on, the list stays empty and the pack is marked
        // broken. It still counts as repaired, so the two flags don't exclude each other.
        QTest::newRow("no version at all")
            << A{} << QStringList() << true << true << QStringList{removed, "Broken pack:"};
    }
    void versionsAreCleaned()
    {
        QFETCH(FakeLegacyFtbServer::Attributes, attributes);
        QFETCH(QStringList, versions);
        QFETCH(bool, repaired);
        QFETCH(bool, broken);
        QFETCH(QStringList, warnings);
        // Added to each row because every warning must name its pack. The match is case-sensitive,
        // so the "pack" in "Broken pack:" doesn't satisfy the check for "Pack" below.
        attributes.insert("name", "Pack");
        LogCapture log;
        bool ok = false;
        const ModpackList packs = parsedLegacyList(FakeLegacyFtbServer::packList({attributes}), &ok);
        QVERIFY(ok);
        // Checked before first(), which must not be called on an empty list.
        QCOMPARE(packs.size(), 1);
        QCOMPARE(packs.first().oldVersions, versions);
        QCOMPARE(packs.first().repaired, repaired);
        QCOMPARE(packs.first().broken, broken);
        QStringList seen;
        for (const LogCapture::Entry& entry : log.entries()) {
            if (entry.type == QtWarningMsg)
                seen << entry.message;
        }
        // Has to come before the loop, since seen.at(i) would be out of range if fewer warnings
        // were logged than expected.
        QCOMPARE(seen.size(), warnings.size());
        for (int i = 0; i < warnings.size(); ++i)
            QVERIFY2(seen.at(i).contains(warnings.at(i)) && seen.at(i).contains("Pack"), qPrintable(seen.at(i)));
    }

    void everyAttributeIsRead()
    {
        // The name and the description contain characters that are markup in XML. They compare
        // equal below only if they were escaped in the document and decoded again by the parser.
        const ModpackList packs = parsedLegacyList(FakeLegacyFtbServer::packList({{{"name", "Direwolf <20>"},
                                                                                   {"description", "A & B"},
                                                                                   {"author", "Team"},
                                                                                   {"oldVersions", "1.0"},
                                                                                   {"version", "1.1"},
                                                                                   {"mcVersion", "1.7.10"},
                                                                                   {"mods", "a;b;c"},
                                                                                   {"logo", "dw.png"},
                                                                                   {"dir", "DW20"},
                                                                                   {"url", "DW20.zip"}}}));
        QCOMPARE(packs.size(), 1);
        const Modpack& pack = packs.first();
        QCOMPARE(pack.name, QString("Direwolf <20>"));
        QCOMPARE(pack.description, QString("A & B"));
        QCOMPARE(pack.author, QString("Team"));
        QCOMPARE(pack.oldVersions, QStringList{"1.0"});
        QCOMPARE(pack.version, QString("1.1"));
        QCOMPARE(pack.mcVersion, QString("1.7.10"));
        // Kept as one string with its semicolons, unlike oldVersions, which is split into a list.
        QCOMPARE(pack.mods, QString("a;b;c"));
        QCOMPARE(pack.logo, QString("dw.png"));
        QCOMPARE(pack.dir, QString("DW20"));
        QCOMPARE(pack.url, QString("DW20.zip"));
        QCOMPARE(pack.type, PackType::ThirdParty);
        // Parsing alone sets no code. Packs get one when they arrive through fetchPrivate(), as
        // privateListsCarryTheirCode() checks.
        QVERIFY(pack.packCode.isEmpty());
    }

    void documentShapes_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<QStringList>("names");
        // Packs are found at any depth and in document order: A inside a group, B beside loose
        // text, and C inside B itself. The "other" element has a name too, but X must not show up.
        QTest::newRow("nested and mixed elements")
            << QByteArray(
                   "<root><group><modpack name=\"A\" version=\"1\"/></group><other name=\"X\"/>"
                   "text<modpack name=\"B\" version=\"1\"><modpack name=\"C\" version=\"1\"/></modpack></root>")
            << true << QStringList{"A", "B", "C"};
        QTest::newRow("no modpack element") << QByteArray("<modpacks/>") << true << QStringList();
        QTest::newRow("namespaces are not processed")
            << QByteArray("<m:list xmlns:m=\"urn:x\"><modpack name=\"A\" version=\"1\"/></m:list>") << true
            << QStringList{"A"};
        // Pack A is complete before the cut, yet no name is expected: a document that turns out
        // malformed adds none of its packs.
        QTest::newRow("cut off after a pack")
            << QByteArray("<modpacks><modpack name=\"A\" version=\"1\"/><modpack name=") << false << QStringList();
        QTest::newRow("empty body") << QByteArray() << false << QStringList();
        QTest::newRow("not XML") << QByteArray("{\"packs\": []}") << false << QStringList();
    }
    void documentShapes()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, wellFormed);
        QFETCH(QStringList, names);
        LogCapture log;
        // The default pack at index 0 stands for entries already in the list. Parsing has to
        // append after it, so the loop below starts at 1; if the parser replaced the list, the
        // first row would find only B and C.
        ModpackList list{Modpack{}};
        const bool ok = LegacyFTB::PackFetchTask::parseAndAddPacks(xml, PackType::Public, list);
        QCOMPARE(ok, wellFormed);
        QStringList found;
        for (int i = 1; i < list.size(); ++i)
            found << list.at(i).name;
        QCOMPARE(found, names);
        // Checks both directions: a malformed document must log the warning, and a well-formed one
        // must not, even if it holds no packs.
        QCOMPARE(log.contains("Failed to fetch modpack data:", QtWarningMsg), !wellFormed);
    }

    void bothListsArriveTogether()
    {
        m_ftb->serve("static/modpacks.xml", FakeLegacyFtbServer::packList({{{"name", "P"}, {"version", "1"}}}));
        // T2 has no version, so it ends up broken. It must still be delivered rather than dropped
        // or allowed to fail the fetch.
        m_ftb->serve("static/thirdparty.xml",
                     FakeLegacyFtbServer::packList({{{"name", "T1"}, {"version", "1"}}, {{"name", "T2"}}}));
        QSignalSpy finished(m_task.get(), &LegacyFTB::PackFetchTask::finished);
        QSignalSpy failed(m_task.get(), &LegacyFTB::PackFetchTask::failed);
        m_task->fetch();
        QVERIFY(finished.wait(10000));
        // One signal carries both lists, the public packs as argument 0 and the third party packs
        // as argument 1.
        const auto publicPacks = finished.first().at(0).value<ModpackList>();
        const auto thirdParty = finished.first().at(1).value<ModpackList>();
        QCOMPARE(publicPacks.size(), 1);
        QCOMPARE(publicPacks.first().type, PackType::Public);
        QCOMPARE(thirdParty.size(), 2);
        QCOMPARE(thirdParty.at(1).type, PackType::ThirdParty);
        QVERIFY(thirdParty.at(1).broken);
        QCOMPARE(failed.size(), 0);

        // A second fetch starts from empty lists.
        m_task->fetch();
        QVERIFY(finished.wait(10000));
        // The spy keeps both emissions, so last() is the second fetch. Had its packs been appended
        // to those of the first, the size would be 4.
        QCOMPARE(finished.last().at(1).value<ModpackList>().size(), 2);
    }

    void malformedListsAreNamed_data()
    {
        QTest::addColumn<bool>("publicBroken");
        QTest::addColumn<bool>("thirdPartyBroken");
        QTest::addColumn<QString>("reason");
        QTest::newRow("public") << true << false << "Failed to download some pack lists: Public Packs";
        QTest::newRow("third party") << false << true << "Failed to download some pack lists: Third Party Packs";
        // Names after the first are joined with a line break and a dash, the public list before
        // the third party one.
        QTest::newRow("both") << true << true
                              << "Failed to download some pack lists: Public Packs\n- Third Party Packs";
    }
    void malformedListsAreNamed()
    {
        QFETCH(bool, publicBroken);
        QFETCH(bool, thirdPartyBroken);
        QFETCH(QString, reason);
        const QByteArray good = FakeLegacyFtbServer::packList({{{"name", "P"}, {"version", "1"}}});
        // The element is never closed, so the download itself succeeds and the failure comes from
        // parsing. The list that isn't broken gets a valid document, so the reason must leave it
        // out.
        m_ftb->serve("static/modpacks.xml", publicBroken ? QByteArray("<modpacks>") : good);
        m_ftb->serve("static/thirdparty.xml", thirdPartyBroken ? QByteArray("<modpacks>") : good);
        QSignalSpy finished(m_task.get(), &LegacyFTB::PackFetchTask::finished);
        QSignalSpy failed(m_task.get(), &LegacyFTB::PackFetchTask::failed);
        m_task->fetch();
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().at(0).toString(), reason);
        // Gives a late signal time to arrive, so that the counts below show one failure in total
        // and no finished beside it.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(failed.size(), 1);
    }

    void aMissingListFailsTheFetch()
    {
        m_ftb->serve("static/modpacks.xml", FakeLegacyFtbServer::packList({}));
        // Here the download fails rather than the parsing, which takes another path with its own
        // log message. The reason is only checked for not being empty.
        m_ftb->serveStatus("static/thirdparty.xml", 404);
        LogCapture log;
        QSignalSpy failed(m_task.get(), &LegacyFTB::PackFetchTask::failed);
        m_task->fetch();
        QVERIFY(failed.wait(10000));
        QVERIFY(!failed.first().at(0).toString().isEmpty());
        QVERIFY(log.contains("Fetching FTBPacks failed:", QtWarningMsg));
    }

    void privateListsCarryTheirCode()
    {
        m_ftb->serve("static/abc.xml", FakeLegacyFtbServer::packList(
                                           {{{"name", "One"}, {"version", "1"}}, {{"name", "Two"}, {"version", "2"}}}));
        // A valid list without packs sends neither signal, so only the request count below shows
        // that it was fetched.
        m_ftb->serve("static/empty.xml", FakeLegacyFtbServer::packList({}));
        // The code "My Code" is requested with its space percent-encoded, while the pack must
        // carry the code as it was entered.
        m_ftb->serve("static/My%20Code.xml", FakeLegacyFtbServer::packList({{{"name", "Spaced"}, {"version", "1"}}}));
        QSignalSpy packs(m_task.get(), &LegacyFTB::PackFetchTask::privateFileDownloadFinished);
        QSignalSpy failed(m_task.get(), &LegacyFTB::PackFetchTask::privateFileDownloadFailed);
        m_task->fetchPrivate({"abc", "empty", "My Code"});
        // The signal is sent once per pack and not once per code: two for abc, none for empty and
        // one for the spaced code.
        QTRY_COMPARE_WITH_TIMEOUT(packs.size(), 3, 10000);
        // Waited for separately, because the three pack signals can all arrive before the request
        // for the empty list does.
        QTRY_COMPARE_WITH_TIMEOUT(m_net->server()->requests().size(), 3, 10000);
        // Keyed by pack name, so the comparison doesn't depend on which list arrives first.
        QMap<QString, QString> codes;
        for (const QList<QVariant>& signal : packs) {
            const auto pack = signal.at(0).value<Modpack>();
            QCOMPARE(pack.type, PackType::Private);
            codes.insert(pack.name, pack.packCode);
        }
        QCOMPARE(codes, (QMap<QString, QString>{{"One", "abc"}, {"Two", "abc"}, {"Spaced", "My Code"}}));
        QCOMPARE(failed.size(), 0);
    }

    void aPrivateCodeThatCannotBeFetchedIsReported()
    {
        m_ftb->serveStatus("static/gone.xml", 404);
        QSignalSpy failed(m_task.get(), &LegacyFTB::PackFetchTask::privateFileDownloadFailed);
        m_task->fetchPrivate({"gone"});
        QVERIFY(failed.wait(10000));
        // Argument 0 is the reason and argument 1 is the code that failed.
        QCOMPARE(failed.first().at(1).toString(), QString("gone"));
        QVERIFY(!failed.first().at(0).toString().isEmpty());
    }

    void codesThatAreNotOneNameAreNeverSent_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("parent") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("line break") << "a\nb";
        QTest::newRow("empty") << "";
    }
    void codesThatAreNotOneNameAreNeverSent()
    {
        QFETCH(QString, code);
        QSignalSpy packs(m_task.get(), &LegacyFTB::PackFetchTask::privateFileDownloadFinished);
        QSignalSpy failed(m_task.get(), &LegacyFTB::PackFetchTask::privateFileDownloadFailed);
        m_task->fetchPrivate({code});
        // No signal is expected, so there is nothing to wait on but a fixed time. Such codes are
        // dropped without a request and without a failure signal.
        QTest::qWait(100);
        QCOMPARE(m_net->server()->requests().size(), 0);
        QCOMPARE(packs.size() + failed.size(), 0);
    }

    void goingAwayEndsTheJobsQuietly()
    {
        // The delay keeps all three answers outstanding while the task is destroyed.
        m_ftb->serve("static/modpacks.xml", LoopbackHttpServer::Response::ok("<a/>").delayed(300));
        m_ftb->serve("static/thirdparty.xml", LoopbackHttpServer::Response::ok("<a/>").delayed(300));
        m_ftb->serve("static/abc.xml", LoopbackHttpServer::Response::ok("<a/>").delayed(300));
        int reports = 0;
        connect(m_task.get(), &LegacyFTB::PackFetchTask::aborted, this, [&reports] { ++reports; });
        connect(m_task.get(), &LegacyFTB::PackFetchTask::failed, this, [&reports] { ++reports; });
        connect(m_task.get(), &LegacyFTB::PackFetchTask::finished, this, [&reports] { ++reports; });
        connect(m_task.get(), &LegacyFTB::PackFetchTask::privateFileDownloadFailed, this, [&reports] { ++reports; });
        m_task->fetch();
        m_task->fetchPrivate({"abc"});
        // All requests must have reached the server first; otherwise the task could be destroyed
        // before its downloads were under way.
        QTRY_VERIFY_WITH_TIMEOUT(m_net->server()->requests().size() == 3, 5000);
        m_task.reset();
        // Longer than the 300 ms delay, so the answers would have come due by now and any report
        // they caused would be counted.
        QTest::qWait(500);
        QCOMPARE(reports, 0);
    }
};

QUILL_TEST(LegacyFTBPackFetchTaskTest)
#include "LegacyFTBPackFetchTaskTest.moc"
