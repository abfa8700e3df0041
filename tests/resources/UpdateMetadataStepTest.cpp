/*
 * Checks the step that looks up platform metadata for resources that have none and sorts them by
 * platform. prepare takes the candidates, puts its questions through ProviderQuestions and returns
 * a task; once that has run, hits are in updatesOf and misses in failedMetadata. Fake Modrinth and
 * CurseForge APIs on a local test server answer the lookups, so the tests can also count which
 * platform was asked. The fakes are built on the server in m_net, so init creates them after it
 * and cleanup drops them before it.
 */
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "FakePlatform.h"
#include "FixtureHash.h"
#include "FixtureRecord.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/Hashing.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/Resource.h"
#include "resources/UpdateMetadataStep.h"
#include "resources/UpdateReports.h"

namespace {
// Answers the questions from a script, one answer per question, and records who was asked.
class ScriptedQuestions final : public ProviderQuestions
{
public:
    // accepted becomes the return value of askProvider and choice its out-parameter. The choice
    // counts even when the answer is a refusal: skipping the rest is scripted as false with
    // skipRest set.
    struct Answer
    {
        bool accepted;
        Choice choice;
    };
    explicit ScriptedQuestions(QList<Answer> answers) : m_answers(std::move(answers)) {}

    // Takes the answers from the front. When the script has run out it refuses with a default
    // choice, so an unexpected question shows up in the asked list instead of reading from an
    // empty one.
    bool askProvider(const Resource& resource, Choice& choice) override
    {
        asked.append(resource.fileinfo().fileName());
        const Answer answer = m_answers.isEmpty() ? Answer{false, {}} : m_answers.takeFirst();
        choice = answer.choice;
        return answer.accepted;
    }

    QStringList asked;

private:
    QList<Answer> m_answers;
};

// Builds the choice for a question: the platform to look on, whether a miss may go on to other
// platforms, and whether the answer also covers the resources that follow.
ProviderQuestions::Choice confirm(ModPlatform::ResourceProvider provider, bool tryOthers, bool forAll = false)
{
    ProviderQuestions::Choice choice;
    choice.provider = provider;
    choice.tryOthers = tryOthers;
    choice.applyToRest = forAll;
    return choice;
}

// Confirms whatever each question offers, and records what that was.
class TakesTheOffer final : public ProviderQuestions
{
public:
    // Leaves the choice as it came in, so what gets confirmed is the step's own preselection.
    bool askProvider(const Resource&, Choice& choice) override
    {
        offered.append(choice.provider);
        return true;
    }

    QList<ModPlatform::ResourceProvider> offered;
};

// Sorted, so that a comparison does not depend on the order in which the step filled its list.
QStringList names(const QList<Resource*>& resources)
{
    QStringList result;
    for (const Resource* resource : resources)
        result.append(resource->fileinfo().fileName());
    result.sort();
    return result;
}
}  // namespace

class UpdateMetadataStepTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Queued signals and signal spies copy their arguments through Qt's meta-type system, so
        // the pointer type is registered first.
        qRegisterMetaType<Resource*>();
        QVERIFY(m_dir.emplace().isValid());
        m_mods = QDir(m_dir->filePath("mods"));
        QDir().mkpath(m_mods.path());
        QVERIFY(m_net.emplace().start());
        m_modrinth.emplace(*m_net->server());
        m_modrinth->install(*m_net->context(), nullptr);
        m_curseForge.emplace(*m_net->server());
        m_curseForge->install(*m_net->context(), nullptr);
        // By default neither platform knows any file. A test that needs a hit or a slow reply
        // serves the same path again with its own answer.
        m_modrinth->serveJson("POST", "/version_files", "{}");
        m_curseForge->serveData("POST", "/fingerprints", QJsonObject{{"exactMatches", QJsonArray{}}});
    }
    void cleanup()
    {
        m_curseForge.reset();
        m_modrinth.reset();
        m_resources.clear();
        m_net.reset();
    }

    // Modrinth answers with an empty object, and since the answer allows other platforms,
    // CurseForge is asked next and has no match either. One request each, and a single failure for
    // the one file, not one per platform.
    void aMissAfterTryingTheOtherPlatformIsReported()
    {
        Resource* x = mod("x.jar");
        ScriptedQuestions questions({{true, confirm(ModPlatform::ResourceProvider::MODRINTH, true)}});
        UpdateMetadataStep step(*m_net->context(), m_platforms, indexDir(), 2);
        Task::Ptr task = step.prepare({x}, questions);
        LogCapture log;
        QVERIFY(runToEnd(task.get()));
        QVERIFY(task->wasSuccessful());

        QCOMPARE(questions.asked, QStringList{"x.jar"});
        QCOMPARE(m_modrinth->requestCount(), 1);
        QCOMPARE(m_curseForge->requestCount(), 1);
        QCOMPARE(m_curseForge->lastRequest().path, QString("/v1/fingerprints"));
        QCOMPARE(step.failedMetadata().size(), 1);
        QCOMPARE(UpdateReports::metadataFailures(step.failedMetadata()),
                 QString("Mod name: x<br>File name: x.jar<br>Reason: Couldn't find a valid version on the selected "
                         "mod provider(s)<br><br>"));
    }

    void answersForTheRestAndSkipping_data()
    {
        QTest::addColumn<bool>("skipAll");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("flameRequests");
        QTest::addColumn<int>("failed");
        // One answer covers both files: a.jar is asked about, b.jar is not, and a single request
        // looks both up. Neither is found and no second platform is tried, which makes 2 failures.
        QTest::newRow("confirm CurseForge for all, no second tries") << false << QStringList{"a.jar"} << 1 << 2;
        // Skipping sends no request, and a skipped resource is not reported as a failure.
        QTest::newRow("skip all") << true << QStringList{"a.jar"} << 0 << 0;
    }
    void answersForTheRestAndSkipping()
    {
        QFETCH(bool, skipAll);
        QFETCH(QStringList, asked);
        QFETCH(int, flameRequests);
        QFETCH(int, failed);
        Resource* a = mod("a.jar");
        Resource* b = mod("b.jar");
        // The folder lacks metadata as well but is passed over: the 2 failures expected in the
        // first row are a.jar and b.jar.
        QDir().mkpath(m_mods.filePath("folder"));
        auto folder = sharedFixtureRecord<Resource>(m_mods.filePath("folder"));
        folder->setStatus(ResourceStatus::NO_METADATA);
        m_resources.append(folder);
        // This one already has a CurseForge record, so it needs no question and no lookup and goes
        // straight to that platform's list in both rows.
        Resource* known = mod("known.jar");
        Packwiz::V1::Mod record;
        record.slug = "known";
        record.projectId = 10;
        record.provider = ModPlatform::ResourceProvider::FLAME;
        known->setMetadata(record, m_platforms.find(record.provider));

        ProviderQuestions::Choice skip;
        skip.skipRest = true;
        ScriptedQuestions questions(
            {skipAll ? ScriptedQuestions::Answer{false, skip}
                     : ScriptedQuestions::Answer{true, confirm(ModPlatform::ResourceProvider::FLAME, false, true)}});
        UpdateMetadataStep step(*m_net->context(), m_platforms, indexDir(), 2);
        Task::Ptr task = step.prepare({a, folder.get(), b, known}, questions);
        LogCapture log;
        QVERIFY(runToEnd(task.get()));
        QVERIFY(task->wasSuccessful());

        QCOMPARE(questions.asked, asked);
        QCOMPARE(m_modrinth->requestCount(), 0);
        QCOMPARE(m_curseForge->requestCount(), flameRequests);
        QCOMPARE(step.failedMetadata().size(), failed);
        // A candidate with metadata is sorted whatever was answered.
        QCOMPARE(names(step.updatesOf(ModPlatform::ResourceProvider::FLAME)), QStringList{"known.jar"});
        QVERIFY(step.updatesOf(ModPlatform::ResourceProvider::MODRINTH).isEmpty());
    }

    void theQuestionOffersTheFirstRegisteredPlatform_data()
    {
        QTest::addColumn<bool>("fakeFirst");
        QTest::newRow("the fake registered before the built-in ones") << true;
        QTest::newRow("the fake registered after them") << false;
    }
    // The order of the add calls decides which platform the question offers, so the test fills its
    // own registry rather than using m_platforms. With the fake first, the lookup goes to the fake
    // and Modrinth gets no request; with the fake last, it is the other way round.
    void theQuestionOffersTheFirstRegisteredPlatform()
    {
        QFETCH(bool, fakeFirst);
        const auto fake = std::make_shared<FakePlatform>(m_net->server()->url("/fake").toString());
        fake->registerHosts(*m_net->context(), nullptr);
        m_net->server()->route("GET", "/fake/lookup", LoopbackHttpServer::Response::ok("{}"));
        ModPlatform::PlatformRegistry platforms;
        if (fakeFirst)
            QVERIFY(platforms.add(fake));
        for (const auto& platform : m_platforms.all())
            QVERIFY(platforms.add(platform));
        if (!fakeFirst)
            QVERIFY(platforms.add(fake));

        Resource* x = mod("x.jar");
        TakesTheOffer questions;
        UpdateMetadataStep step(*m_net->context(), platforms, indexDir(), 2);
        Task::Ptr task = step.prepare({x}, questions);
        LogCapture log;
        QVERIFY(runToEnd(task.get()));

        QCOMPARE(questions.offered, QList{platforms.all().first()->provider()});
        QCOMPARE(m_net->server()->requestCount("/fake/lookup"), fakeFirst ? 1 : 0);
        QCOMPARE(m_modrinth->requestCount(), fakeFirst ? 0 : 1);
        // The lookup misses in both rows and CurseForge is still not asked, so an offer confirmed
        // unchanged does not try other platforms.
        QCOMPARE(m_curseForge->requestCount(), 0);
        QCOMPARE(step.failedMetadata().size(), 1);
    }

    void aFoundResourceJoinsItsPlatformsList()
    {
        const QString path = m_mods.filePath("found.jar");
        Resource* found = mod("found.jar");
        QJsonObject known;
        // The reply is keyed by the file's SHA-512, so mod has to write the file before the hash
        // is taken. The version names project p1, which is served separately below.
        known.insert(fixtureHash(path, Hashing::Sha512), ModrinthFixtures::version("v1", "p1", "2024-01-10"));
        m_modrinth->serveJson("POST", "/version_files", ModrinthFixtures::bytes(known));
        m_modrinth->serveProject(ModrinthFixtures::project("p1", "found-mod", "Found"));
        ScriptedQuestions questions({{true, confirm(ModPlatform::ResourceProvider::MODRINTH, true)}});
        UpdateMetadataStep step(*m_net->context(), m_platforms, indexDir(), 2);
        Task::Ptr task = step.prepare({found}, questions);
        QVERIFY(runToEnd(task.get()));
        QVERIFY(task->wasSuccessful());
        QCOMPARE(names(step.updatesOf(ModPlatform::ResourceProvider::MODRINTH)), QStringList{"found.jar"});
        // The answer allowed other platforms, but a hit ends the search.
        QCOMPARE(m_curseForge->requestCount(), 0);
        QVERIFY(step.failedMetadata().isEmpty());
    }

    // The reply is held back for 2000 ms and the task aborted meanwhile. The wait of 2500 ms
    // outlasts that delay, so a late empty reply would have time to send the step on to CurseForge
    // or to record a failure; neither may happen.
    void afterAnAbortNothingReachesTheStep()
    {
        Resource* x = mod("x.jar");
        m_modrinth->serve("POST", "/version_files", LoopbackHttpServer::Response::ok("{}").delayed(2000));
        ScriptedQuestions questions({{true, confirm(ModPlatform::ResourceProvider::MODRINTH, true)}});
        UpdateMetadataStep step(*m_net->context(), m_platforms, indexDir(), 2);
        Task::Ptr task = step.prepare({x}, questions);
        task->start();
        // Waits until the request has reached the server, so that the abort meets an open request
        // and not a task that has yet to send one.
        QTRY_COMPARE_WITH_TIMEOUT(m_modrinth->requestCount(), 1, 5000);
        QVERIFY(task->abort());
        QTest::qWait(2500);
        QCOMPARE(m_curseForge->requestCount(), 0);
        QVERIFY(step.failedMetadata().isEmpty());
    }

    // Name and reason end up in rich text, so angle brackets in either come out as entities. Only
    // the https address becomes a link, while the file address is shown as plain text. An empty
    // reason leaves out its whole part, as the second entry shows.
    void checkFailureReportsEscapeAndLinkOnlyWebAddresses()
    {
        Resource* x = mod("x<b>.jar");
        const QString body =
            UpdateReports::checkFailures({{x, "No <i>file</i>", QUrl("https://www.curseforge.invalid/cf/download/2")},
                                          {x, QString(), QUrl("file:///x")}});
        QCOMPARE(body, QString("Mod name: x&lt;b&gt;<br>Reason: No &lt;i&gt;file&lt;/i&gt;<br>Possible solution: "
                               "Getting the latest version manually:<br><a "
                               "href=\"https://www.curseforge.invalid/cf/download/2\">https://www.curseforge.invalid/"
                               "cf/download/2</a><br><br>Mod name: x&lt;b&gt;<br>Possible solution: Getting the latest "
                               "version manually:<br>file:///x<br><br>"));
    }

private:
    // Writes a file whose content is its own name, so that files with different names also have
    // different hashes. The returned raw pointer stays valid because m_resources holds the shared
    // one until cleanup.
    Resource* mod(const QString& name)
    {
        writeFile(m_mods.filePath(name), name.toUtf8());
        // A plain resource: a jar without a descriptor would be no valid mod.
        auto made = sharedFixtureRecord<Resource>(m_mods.filePath(name));
        made->setStatus(ResourceStatus::NO_METADATA);
        m_resources.append(made);
        return made.get();
    }
    QDir indexDir() const { return QDir(m_mods.filePath(".index")); }

    std::optional<QTemporaryDir> m_dir;
    // The built-in platforms in their own order; being const, it is the same for every test.
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    QDir m_mods;
    // Declared before the two fakes: members are destroyed in reverse order, so the fakes go first
    // even where cleanup has not run.
    std::optional<NetTestFixture> m_net;
    std::optional<FakeModrinthApi> m_modrinth;
    std::optional<FakeCurseForgeApi> m_curseForge;
    QList<Resource::Ptr> m_resources;
};

QUILL_TEST(UpdateMetadataStepTest)
#include "UpdateMetadataStepTest.moc"
