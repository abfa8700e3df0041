/*
 * Runs the instance creation task with scripted parts, so that a test decides what the update
 * hook, the create hook, the user's answers and the game file steps do. Updates are followed
 * through their stages: old files are scheduled, a folder for them is claimed, an earlier update's
 * record is settled, game files come, and a failed commit is put back. Steps and instances write
 * their order into a shared journal, and counters show which hooks and questions were reached.
 * Work on the thread pool is awaited with time limits, while fault hooks refuse or hold a file
 * move at a chosen moment.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "DroppedStagingRun.h"
#include "FixtureSettings.h"
#include "InstanceFixture.h"
#include "LogCapture.h"
#include "TestInstanceBase.h"
#include "TestRegistry.h"
#include "UpdateFaultScope.h"
#include "instances/EntryPrint.h"
#include "instances/InstanceCreationTask.h"
#include "instances/InstanceList.h"
#include "instances/InstanceName.h"
#include "instances/NullInstance.h"
#include "instances/PendingGameInstance.h"
#include "instances/UpdateClaim.h"
#include "settings/INISettingsObject.h"
#include "util/MainThreadCheck.h"

namespace {
// A sub-task that records its start and ends as told.
class ScriptedStep : public Task
{
public:
    ScriptedStep(QString name, QString outcome, QStringList* journal)
        : m_name(std::move(name)), m_outcome(std::move(outcome)), m_journal(journal)
    {
        // A step can be left waiting while the test aborts the task that runs it, so it has to
        // allow being aborted.
        setAbortable(true);
    }

    // Ends a step that was told to wait.
    void finishAs(const QString& outcome)
    {
        // The new outcome must be "ok" or start with "fail:" to end the step; another text leaves
        // it waiting. Call it while the step is running.
        m_outcome = outcome;
        conclude();
    }

protected:
    void executeTask() override
    {
        // Written before the step ends, so an entry in the journal means that the step was
        // started, whether it then succeeds, fails or waits.
        m_journal->append(m_name);
        conclude();
    }

private:
    // "ok" succeeds, and "fail:offline" fails with what follows the five characters of "fail:",
    // here "offline". Other text, such as "wait", emits nothing and keeps the step running until
    // finishAs() or an abort.
    void conclude()
    {
        if (m_outcome == "ok")
            emitSucceeded();
        else if (m_outcome.startsWith("fail:"))
            emitFailed(m_outcome.mid(5));
    }

    QString m_name;
    QString m_outcome;
    // Not owned. The journal has to outlive the step, and steps and instance can share one, so
    // that their entries form a single sequence.
    QStringList* m_journal;
};

// A game-type instance whose update steps the test chooses.
class StepsInstance final : public TestInstanceBase
{
public:
    // Leaving out loadAndCheck gives a null task, which stands for an instance with nothing to
    // load before its update steps.
    StepsInstance(SettingsObject* global, const QString& root, QList<Task::Ptr> steps, Task::Ptr loadAndCheck = {})
        : TestInstanceBase(global, fixtureSettings(root + "/instance.cfg"), root)
        , m_steps(std::move(steps))
        , m_loadAndCheck(std::move(loadAndCheck))
    {}
    // Hands out the same task objects at each call, so a test can keep a pointer to one step and
    // end it by hand while it runs.
    QList<Task::Ptr> createUpdateTask() override { return m_steps; }
    Task::Ptr createLoadAndCheckTask() override { return m_loadAndCheck; }
    QString instanceConfigFolder() const override { return {}; }
    QString typeName() const override { return "Steps"; }
    // Saving leaves a "save" entry instead of writing a file, which lets a test see whether it
    // came, and after which step.
    void saveNow() override
    {
        if (journal)
            journal->append("save");
    }

    // Set after construction by tests that follow the saving. While it is null, saves go
    // unrecorded.
    QStringList* journal = nullptr;

private:
    QList<Task::Ptr> m_steps;
    Task::Ptr m_loadAndCheck;
};

// Hands the two virtual steps of the creation to functions set by the test. With no function set,
// updateInstance() returns false, which goes on to creation, and createInstance() returns null,
// which makes the creation fail.
class ScriptedCreationTask : public InstanceCreationTask
{
public:
    explicit ScriptedCreationTask(InstanceQuestions* questions) : InstanceCreationTask(questions) {}

    std::function<bool(ScriptedCreationTask*)> onUpdate;
    std::function<std::unique_ptr<BaseInstance>(ScriptedCreationTask*)> onCreate;
    // Counts the calls of createInstance(), so a test can prove that creation was not reached.
    int creations = 0;

    // This and fail() open protected parts of the base class to the hooks, which run outside the
    // class and get the task as their argument.
    void markAborted() { m_aborted = true; }
    void fail(const QString& reason) { setError(reason); }

protected:
    // True means that the update did the whole job and no instance is created; false goes on to
    // createInstance(), also for an update that replaces files in place.
    bool updateInstance() override { return onUpdate ? onUpdate(this) : false; }
    std::unique_ptr<BaseInstance> createInstance() override
    {
        ++creations;
        return onCreate ? onCreate(this) : nullptr;
    }
};

// Answers with preset values and counts how often the update and saves questions come. The other
// questions get fixed replies that no test here varies.
class RecordingQuestions final : public InstanceQuestions
{
public:
    UpdateChoice updateAnswer = UpdateChoice::UpdateExisting;
    DeleteSavesChoice savesAnswer = DeleteSavesChoice::Keep;
    int updateQuestions = 0;
    int savesQuestions = 0;
    QString lastVersionText;

    UpdateChoice askIfShouldUpdate(const QString& versionText) override
    {
        ++updateQuestions;
        lastVersionText = versionText;
        return updateAnswer;
    }
    DeleteSavesChoice askIfShouldDeleteSaves() override
    {
        ++savesQuestions;
        return savesAnswer;
    }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList&) override { return false; }
    // An optional holding an empty list, which is something other than an empty optional.
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
};

void writeFile(const QString& path, const QByteArray& data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}
// A file that cannot be opened yields "<missing>", so a failed comparison tells an absent file
// from an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
}  // namespace

class InstanceCreationTaskTest : public QObject
{
    Q_OBJECT
private:
    // One object serves all tests of the class and is passed to the tasks by pointer. init()
    // resets it by assignment, so counters and answers do not carry over from one test or row to
    // the next.
    RecordingQuestions m_questions;

    // Makes the instance folder in the fixture and loads it, so that a create hook has a real
    // instance to return. The caller owns the result.
    std::unique_ptr<BaseInstance> pendingInstance(const InstanceFixture& fixture, const QString& id) const
    {
        fixture.makeInstance(id);
        return fixture.loadInstance(id);
    }
    // The task updates the instance in `root` in place, replacing the one file `relative`.
    static void updateReplacing(ScriptedCreationTask& task, const QString& root, const QString& relative)
    {
        // Both values are captured by copy, since the hook runs later, inside start(). Returning
        // false lets the task go on to createInstance() with the override and the scheduled file
        // in place.
        task.onUpdate = [root, relative](ScriptedCreationTask* self) {
            self->setOverride(true, "old");
            self->scheduleToDelete(QDir(root), relative);
            return false;
        };
    }

    // What an earlier update of `instance` left when it was cut short: its record, and the file "mods/b.jar" it
    // set aside in the kept folder beside the instances.
    static bool stageAnEarlierRecord(const QString& instance)
    {
        // For an instance in "instances/old" this is "instances/.old-files/earlier", next to the
        // folder "instances/.old-files/abc" that the tests give to the new update.
        const QString earlier = QFileInfo(instance).path() + "/.old-files/earlier";
        writeFile(earlier + "/0", "old b");
        // The record is the test's own fixture.
        const MainThreadCheck::AllowedHere fixtureRecord;
        // The single move says that "mods/b.jar" now lies in the record's folder as "0". The
        // instance itself gets no such file, so when "mods/b.jar" appears there later, the
        // put-back has made it. The caller has to check the returned success.
        return OldFilesAside::writeRecord(
            earlier, {instance, {{instance + "/mods/b.jar", earlier + "/0", EntryPrint::nothing()}}});
    }

private Q_SLOTS:
    void init() { m_questions = RecordingQuestions(); }

    void instanceNames_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("modified");
        QTest::newRow("typed name wins") << "Pack"
                                         << "1.2"
                                         << "My pack"
                                         << "My pack"
                                         << "My pack";
        // The version is joined to name() but not to modifiedName(): "Pack" with "1.2" and nothing
        // typed gives "Pack 1.2" and "Pack".
        QTest::newRow("version joins the shown name") << "Pack"
                                                      << "1.2"
                                                      << ""
                                                      << "Pack 1.2"
                                                      << "Pack";
        QTest::newRow("original alone") << "Pack"
                                        << ""
                                        << ""
                                        << "Pack"
                                        << "Pack";
    }
    void instanceNames()
    {
        QFETCH(QString, original);
        QFETCH(QString, version);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, modified);
        InstanceName instanceName(original, version);
        // An empty typed name counts as none, so it can be set in all the rows.
        instanceName.setTypedName(typed);
        QCOMPARE(instanceName.name(), name);
        QCOMPARE(instanceName.modifiedName(), modified);
        QCOMPARE(instanceName.originalName(), original);
        QCOMPARE(instanceName.version(), version);
    }

    // "queued" lists the paths expected, relative to the base folder and in order. With
    // checkDisabled, the given path comes first and its twin second.
    void scheduleToDelete_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("checkDisabled");
        QTest::addColumn<QStringList>("queued");
        QTest::newRow("with disabled twin") << "mods/a.jar" << true << QStringList{"mods/a.jar", "mods/a.jar.disabled"};
        // The twin works both ways: for a path that already ends in ".disabled" it is the path
        // without that ending.
        QTest::newRow("disabled form") << "mods/a.jar.disabled" << true
                                       << QStringList{"mods/a.jar.disabled", "mods/a.jar"};
        QTest::newRow("without twin") << "config/x.toml" << false << QStringList{"config/x.toml"};
        QTest::newRow("cleaned") << "./mods//b.jar" << false << QStringList{"mods/b.jar"};
        // "Saves" with a capital letter is queued without a question about worlds; the test
        // expects the question count to stay at 0.
        QTest::newRow("other letter case of saves") << "Saves/w/level.dat" << false << QStringList{"Saves/w/level.dat"};
        QTest::newRow("empty") << "" << true << QStringList{};
        QTest::newRow("absolute") << "/etc/passwd" << true << QStringList{};
        // Judged after cleaning: this path becomes "../outside.jar", which lies above the base
        // folder. The next row's "mods/.." becomes the base folder itself, which may not be
        // removed either.
        QTest::newRow("leaves the folder") << "mods/../../outside.jar" << true << QStringList{};
        QTest::newRow("the folder itself") << "mods/.." << false << QStringList{};
    }
    void scheduleToDelete()
    {
        QFETCH(QString, path);
        QFETCH(bool, checkDisabled);
        QFETCH(QStringList, queued);
        QTemporaryDir base;
        ScriptedCreationTask task(&m_questions);
        // An empty path is dropped without a word, while a refused path logs a warning. An
        // announced warning that does not come would fail the test, so the empty row must not
        // announce one.
        if (queued.isEmpty() && !path.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to schedule .* for removal.*"));
        task.scheduleToDelete(QDir(base.path()), path, checkDisabled);
        QStringList expected;
        for (const QString& relative : queued)
            expected.append(base.path() + "/" + relative);
        QCOMPARE(task.filesToRemove(), expected);
        QCOMPARE(m_questions.savesQuestions, 0);
    }

    void savesAreAskedAboutOnce_data()
    {
        QTest::addColumn<DeleteSavesChoice>("answer");
        QTest::addColumn<int>("queued");
        QTest::newRow("keep") << DeleteSavesChoice::Keep << 1;
        // Three paths are scheduled and two of them lie in saves. Keep leaves just "mods/a.jar",
        // and Delete queues all three.
        QTest::newRow("delete") << DeleteSavesChoice::Delete << 3;
    }
    void savesAreAskedAboutOnce()
    {
        QFETCH(DeleteSavesChoice, answer);
        QFETCH(int, queued);
        m_questions.savesAnswer = answer;
        QTemporaryDir base;
        ScriptedCreationTask task(&m_questions);
        task.scheduleToDelete(QDir(base.path()), "saves/w/level.dat");
        task.scheduleToDelete(QDir(base.path()), "mods/a.jar");
        // This path reaches saves after cleaning. It has to be recognised as a world file and
        // follow the first answer without asking again, so the question count stays at 1.
        task.scheduleToDelete(QDir(base.path()), "mods/../saves/w/region.mca");
        QCOMPARE(m_questions.savesQuestions, 1);
        QCOMPARE(task.filesToRemove().size(), queued);
    }

    // With no one to answer, the replies are those that remove or change nothing of the user's:
    // keep the worlds, create a new instance, do not rename. Each comes with a warning.
    void unattendedQuestionsKeepTheUsersData()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No one to ask whether to remove old save files.*"));
        QCOMPARE(askIfShouldDeleteSaves(nullptr), DeleteSavesChoice::Keep);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No one to ask whether to update.*"));
        QCOMPARE(askIfShouldUpdate(nullptr, "", nullptr), UpdateChoice::CreateNew);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No one to ask whether to rename.*"));
        QVERIFY(!askForChangingInstanceName(nullptr, "Pack 1", "Pack 2"));

        QTemporaryDir base;
        ScriptedCreationTask unattended(nullptr);
        // An announced message covers one occurrence, so the direct call above and the task here
        // need one each.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No one to ask whether to remove old save files.*"));
        unattended.scheduleToDelete(QDir(base.path()), "saves/w/level.dat");
        unattended.scheduleToDelete(QDir(base.path()), "mods/a.jar");
        // The world file is left out after the Keep answer, while the mod, which raises no
        // question, is queued as usual.
        QCOMPARE(unattended.filesToRemove(), QStringList{base.filePath("mods/a.jar")});
    }

    void updatePromptCanBeSkippedBySetting()
    {
        InstanceFixture fixture;
        // Without the setting, the question is put to the user and the version text is passed on
        // as it is.
        QCOMPARE(askIfShouldUpdate(&m_questions, " (version 1)", fixture.globalSettings()),
                 UpdateChoice::UpdateExisting);
        QCOMPARE(m_questions.lastVersionText, QString(" (version 1)"));
        fixture.globalSettings()->set("SkipModpackUpdatePrompt", true);
        // The preset answer is still UpdateExisting, so CreateNew can only come from the setting.
        // The count of 1 confirms that the user was not asked a second time.
        QCOMPARE(askIfShouldUpdate(&m_questions, "", fixture.globalSettings()), UpdateChoice::CreateNew);
        QCOMPARE(m_questions.updateQuestions, 1);
    }

    // Without pool work the task ends inside start(), so the signal is counted right away and no
    // event loop is needed.
    void updateThatDoesTheWholeJobSucceeds()
    {
        ScriptedCreationTask task(&m_questions);
        task.onUpdate = [](ScriptedCreationTask*) { return true; };
        QSignalSpy succeeded(&task, &Task::succeeded);
        task.start();
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(task.creations, 0);
    }

    void cancelledUpdateQuestionAborts()
    {
        ScriptedCreationTask task(&m_questions);
        task.onUpdate = [](ScriptedCreationTask* self) {
            // The hook returns false just like an update that wants an instance created. The
            // aborted mark is what stops the task before createInstance().
            self->markAborted();
            return false;
        };
        QSignalSpy aborted(&task, &Task::aborted);
        task.start();
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(task.creations, 0);
    }

    void creationFailures_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("failure");
        QTest::newRow("with a reason") << "no space"
                                       << "Error while creating new instance:\nno space";
        QTest::newRow("without a reason") << ""
                                          << "Error while creating new instance.";
    }
    void creationFailures()
    {
        QFETCH(QString, reason);
        QFETCH(QString, failure);
        ScriptedCreationTask task(&m_questions);
        // A null instance makes the creation fail. The reason set through fail() follows on a new
        // line, giving "Error while creating new instance:\nno space"; without one the sentence
        // ends with a full stop.
        task.onCreate = [reason](ScriptedCreationTask* self) {
            self->fail(reason);
            return nullptr;
        };
        QSignalSpy failed(&task, &Task::failed);
        QTest::ignoreMessage(QtWarningMsg, "Instance creation failed!");
        // The "Reason:" line is logged just when there is a reason, and announcing a message that
        // does not come would fail the other row.
        if (!reason.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Reason: .*"));
        task.start();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), failure);
    }

    // An update moves none of its old files: it hands them to its commit, in the order they were scheduled, which
    // takes them out with its own moves. Without a commit they stay, and the update's folder goes.
    void anUpdateLeavesItsOldFilesToItsCommit_data()
    {
        // True keeps the override from the scheduling to the end. False withdraws it afterwards,
        // as when the update turns into a new instance beside the old one.
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("an update in place") << true;
        QTest::newRow("the update made a new instance") << false;
    }
    void anUpdateLeavesItsOldFilesToItsCommit()
    {
        QFETCH(bool, inPlace);
        InstanceFixture fixture;
        QTemporaryDir old;
        QTemporaryDir asideRoot;
        // Not in alphabetical order, so a list that was sorted on its way to the commit would be
        // noticed.
        const QStringList scheduled{"mods/a.jar", "config/sub/file.cfg", "mods/b.jar"};
        for (const QString& path : scheduled)
            writeFile(old.path() + "/" + path);
        ScriptedCreationTask task(&m_questions);
        const QString aside = asideRoot.filePath("instances/.old-files/abc");
        task.setAsidePath(aside);
        task.onUpdate = [&](ScriptedCreationTask* self) {
            self->setOverride(true, "old");
            for (const QString& path : scheduled)
                self->scheduleToDelete(QDir(old.path()), path);
            // Changed after the files were scheduled: the queue is already filled, yet without the
            // override nothing of it may be handed to the commit.
            self->setOverride(inPlace, inPlace ? "old" : "");
            return false;
        };
        task.onCreate = [&](ScriptedCreationTask*) { return pendingInstance(fixture, "new"); };
        QSignalSpy finished(&task, &Task::finished);
        task.start();
        // Polling the count also works when the signal came inside start(), where a wait() for a
        // further emission would run out.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(task.wasSuccessful());
        for (const QString& path : scheduled)
            QVERIFY2(QFileInfo::exists(old.path() + "/" + path), qPrintable(path));
        QStringList handed;
        for (const QString& path : task.oldFilesToTakeOut())
            handed << QDir(old.path()).relativeFilePath(path);
        QCOMPARE(handed, inPlace ? scheduled : QStringList());
        if (!inPlace)
            return;
        // The claimed folder already has a record, but one without moves, because the old files
        // are still in the instance.
        QVERIFY(OldFilesAside::readRecord(aside).moves.isEmpty());
        std::optional<QString> kept;
        // False reports a commit that did not go through. Nothing had been moved, so there is
        // nothing to put back: the words are empty, the claimed folder is removed and the old
        // files are where they were.
        task.afterCommit(false, [&kept](const QString& words) { kept = words; });
        QTRY_VERIFY_WITH_TIMEOUT(kept.has_value(), 10000);
        QCOMPARE(*kept, QString());
        QVERIFY(!QFileInfo::exists(aside));
        for (const QString& path : scheduled)
            QVERIFY2(QFileInfo::exists(old.path() + "/" + path), qPrintable(path));
    }

    // A commit that failed and could not undo all of its moves leaves its record: the task's put-back takes it up,
    // and when that fails too, the files and their record stay, and the words say where they are.
    void whatAFailedCommitLeftIsPutBack_data()
    {
        // Names what happens while the put-back runs: nothing special, each step into the mods
        // folder refused, or the task destroyed halfway.
        QTest::addColumn<QString>("during");
        QTest::newRow("all comes back") << "nothing";
        QTest::newRow("the instance's folder refuses it") << "refused";
        // The put-back holds the claim to its end: no settling takes the record while the files move.
        QTest::newRow("its task goes while the files move") << "task goes";
    }
    void whatAFailedCommitLeftIsPutBack()
    {
        QFETCH(QString, during);
        InstanceFixture fixture;
        QTemporaryDir old;
        QTemporaryDir asideRoot;
        const QString aside = asideRoot.filePath("instances/.old-files/abc");
        // Held by pointer because one row destroys the task while its put-back is still running.
        auto task = std::make_unique<ScriptedCreationTask>(&m_questions);
        task->setAsidePath(aside);
        updateReplacing(*task, old.path(), "mods/a.jar");
        writeFile(old.path() + "/mods/a.jar", "old a");
        task->onCreate = [&](ScriptedCreationTask*) { return pendingInstance(fixture, "new"); };
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(task->wasSuccessful());
        {
            // What the commit left is the test's own fixture: its record, and the old file it took out.
            const MainThreadCheck::AllowedHere fixtureRecord;
            QVERIFY(QDir().mkpath(aside));
            // The record says that the file went from "mods/a.jar" to "0" in the aside folder, and
            // the rename after it makes this true on disk. Together they give the state of a
            // commit that stopped after its move.
            QVERIFY(OldFilesAside::writeRecord(
                aside, {old.path(), {{old.path() + "/mods/a.jar", aside + "/0", EntryPrint::nothing()}}}));
            QVERIFY(QFile::rename(old.path() + "/mods/a.jar", aside + "/0"));
        }
        const QString mods = old.path() + "/mods/";
        HeldPoolRun run;
        // Holds a fault hook in the two rows that need one. A hook that returns false makes the
        // step fail; one that returns true lets it go on.
        std::optional<UpdateFaultScope> faults;
        if (during == "refused")
            faults.emplace(
                [mods](UpdateFaults::Step, const QString&, const QString& to) { return !to.startsWith(mods); });
        else if (during == "task goes")
            faults.emplace([point = run.point()](UpdateFaults::Step step, const QString&, const QString&) {
                // Holds the pool thread at a move, in the middle of the put-back, and lets the
                // step go on once the test releases it.
                if (step == UpdateFaults::Step::Move)
                    point();
                return true;
            });

        std::optional<QString> kept;
        task->afterCommit(false, [&kept](const QString& words) { kept = words; });
        if (during == "task goes") {
            QVERIFY(run.waitUntilHeld());
            // Destroys the task while the move is held. The run on the pool must carry on by
            // itself and keep its claim, so a second claim on the folder fails.
            task.reset();
            {
                const MainThreadCheck::AllowedHere probe;
                QVERIFY(!UpdateClaim(aside).isTaken());
            }
            run.release();
            // The callback went with a task that no longer exists, so the end is read from the
            // disk: the aside folder disappears once the file is back.
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(aside), 10000);
            QCOMPARE(readFile(old.path() + "/mods/a.jar"), QByteArray("old a"));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(kept.has_value(), 10000);
        // The faults end before the checks, so that they do not touch the reading of the files and
        // the record.
        faults.reset();
        if (during == "nothing") {
            QCOMPARE(*kept, QString());
            QCOMPARE(readFile(old.path() + "/mods/a.jar"), QByteArray("old a"));
            QVERIFY(!QFileInfo::exists(aside));
            return;
        }
        QCOMPARE(*kept, QString("The old version's files that could not be put back are kept in %1.").arg(aside));
        // The failed move stays in the record and the file stays in the folder, so what was not
        // put back can still be found and taken up later.
        QCOMPARE(OldFilesAside::readRecord(aside).moves.size(), 1);
        QCOMPARE(readFile(aside + "/0"), QByteArray("old a"));
    }

    // An update does not begin while an earlier one's record names its instance: that record is settled
    // first, and the update ends, for it was planned on what the instance held before.
    void anEarlierRecordOfTheInstanceIsSettledFirst_data()
    {
        QTest::addColumn<bool>("heldElsewhere");
        QTest::newRow("left by a run that ended") << false;
        QTest::newRow("held by another launcher's update") << true;
    }
    void anEarlierRecordOfTheInstanceIsSettledFirst()
    {
        QFETCH(bool, heldElsewhere);
        InstanceFixture fixture;
        QTemporaryDir root;
        const QString instances = root.filePath("instances");
        const QString instance = instances + "/old";
        writeFile(instance + "/mods/a.jar", "old a");
        const QString earlier = instances + "/.old-files/earlier";
        QVERIFY(stageAnEarlierRecord(instance));
        std::optional<UpdateClaim> claim;
        // A claim held by the test takes the place of another running launcher: the task cannot
        // get hold of the earlier record and so cannot settle it.
        if (heldElsewhere)
            claim.emplace(earlier);
        ScriptedCreationTask task(&m_questions);
        task.setAsidePath(instances + "/.old-files/abc");
        updateReplacing(task, instance, "mods/a.jar");
        task.onCreate = [&](ScriptedCreationTask*) { return pendingInstance(fixture, "new"); };
        QSignalSpy finished(&task, &Task::finished);

        task.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);

        // The update fails in both rows. Even when the earlier record was settled, the instance
        // now holds other files than those the update was planned on, so the user has to start
        // again.
        QVERIFY(!task.wasSuccessful());
        QCOMPARE(readFile(instance + "/mods/a.jar"), QByteArray("old a"));
        if (heldElsewhere) {
            QCOMPARE(task.failReason(),
                     QString("An earlier update of this instance could not be undone; its files are kept in %1. Put "
                             "them back, or start the launcher again, before you update the instance.")
                         .arg(earlier));
            // The record could not be taken, so nothing of it may be touched: "mods/b.jar" stays
            // away from the instance and its content stays in the earlier folder.
            QVERIFY(!QFileInfo::exists(instance + "/mods/b.jar"));
            QCOMPARE(readFile(earlier + "/0"), QByteArray("old b"));
        } else {
            QCOMPARE(task.failReason(),
                     QString("An earlier update of this instance had not ended; it is undone now. Start the update "
                             "again."));
            // Settled means put back: "old b" is in the instance again and the earlier folder is
            // gone.
            QCOMPARE(readFile(instance + "/mods/b.jar"), QByteArray("old b"));
            QVERIFY(!QFileInfo::exists(earlier));
        }
    }

    // An abort must win whether the create hook still returns an instance or gives up with null.
    // The null row must not be reported as a failed creation.
    void abortWhileCreatingKeepsTheOldFiles_data()
    {
        QTest::addColumn<bool>("returnsInstance");
        QTest::newRow("instance returned") << true;
        QTest::newRow("nothing returned") << false;
    }
    void abortWhileCreatingKeepsTheOldFiles()
    {
        QFETCH(bool, returnsInstance);
        InstanceFixture fixture;
        QTemporaryDir old;
        writeFile(old.path() + "/mods/a.jar");
        ScriptedCreationTask task(&m_questions);
        updateReplacing(task, old.path(), "mods/a.jar");
        task.onCreate = [&](ScriptedCreationTask* self) -> std::unique_ptr<BaseInstance> {
            // The user aborts while the instance is being built (a nested event loop in real tasks).
            self->abort();
            return returnsInstance ? pendingInstance(fixture, "new") : nullptr;
        };
        QSignalSpy aborted(&task, &Task::aborted);
        QSignalSpy finished(&task, &Task::finished);
        task.start();
        QCOMPARE(aborted.count(), 1);
        // Both signals must come once: the abort is requested inside createInstance(), and the
        // return from it must not end the task a second time.
        QCOMPARE(finished.count(), 1);
        QVERIFY(QFileInfo::exists(old.path() + "/mods/a.jar"));
    }

    // A row gives the outcome of the second step, whether the test aborts during it, the expected
    // end and the journal. "save" stands last in the successful row and is absent from the others.
    void gameFilesAreDownloadedInOrder_data()
    {
        QTest::addColumn<QString>("secondOutcome");
        QTest::addColumn<bool>("abortDuring");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("steps");
        // A success saves the instance before the staging folder is committed; a failure leaves nothing to keep.
        QTest::newRow("all succeed") << "ok" << false << "succeeded"
                                     << QStringList{"load", "folders", "libraries", "save"};
        QTest::newRow("a step fails") << "fail:offline" << false << "Could not download game files: offline"
                                      << QStringList{"load", "folders", "libraries"};
        QTest::newRow("cancelled by the player")
            << "wait" << true << "aborted" << QStringList{"load", "folders", "libraries"};
    }
    void gameFilesAreDownloadedInOrder()
    {
        QFETCH(QString, secondOutcome);
        QFETCH(bool, abortDuring);
        QFETCH(QString, result);
        QFETCH(QStringList, steps);
        InstanceFixture fixture;
        // Declared before the task, so it outlives the steps and the instance, which write into it
        // through plain pointers.
        QStringList journal;
        ScriptedCreationTask task(&m_questions);
        task.onCreate = [&](ScriptedCreationTask*) -> std::unique_ptr<BaseInstance> {
            const QString root = fixture.makeInstance("new");
            // The load task is the last argument but runs first: the journal starts with "load",
            // followed by the update steps in the order of their list.
            auto instance = std::make_unique<StepsInstance>(
                fixture.globalSettings(), root,
                QList<Task::Ptr>{makeShared<ScriptedStep>("folders", "ok", &journal),
                                 makeShared<ScriptedStep>("libraries", secondOutcome, &journal)},
                makeShared<ScriptedStep>("load", "ok", &journal));
            instance->journal = &journal;
            return instance;
        };
        QSignalSpy finished(&task, &Task::finished);
        QSignalSpy buttonText(&task, &Task::abortButtonTextChanged);
        QSignalSpy aborted(&task, &Task::aborted);
        task.start();
        if (abortDuring) {
            // The third entry is "libraries", so the waiting step has started and the abort
            // reaches the task in the middle of its downloads.
            QTRY_COMPARE(journal.size(), 3);
            QVERIFY(task.canAbort());
            QVERIFY(task.abort());
        }
        // A run whose steps conclude at once may have finished inside start(). The count is looked
        // at first, because wait() would look for another emission and run out.
        QVERIFY(finished.count() == 1 || finished.wait(2000));
        QCOMPARE(journal, steps);
        // The abort is looked at before the failure reason, so a cancelled run is named as such
        // whatever reason the task holds.
        const QString outcome = task.wasSuccessful() ? QString("succeeded")
                                : !aborted.isEmpty() ? QString("aborted")
                                                     : task.failReason();
        QCOMPARE(outcome, result);
        QCOMPARE(buttonText.first().first().toString(), QString("Cancel"));
    }

    // While the game files come, the update claims its folder and settles an earlier update's record; the old
    // files stay where they are. An earlier record that stood in the way ends the update, and the game files
    // still coming are of no use then.
    void anUpdatesOldFilesStayWhileTheGameFilesCome_data()
    {
        // "ending" is either what the test does to the waiting game files ("ok", "fail:offline",
        // "abort") or what stops the claim ("earlier", "no room", "no folder"). A "%1" in the
        // result is filled with the aside path during the test.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("result");
        QTest::newRow("game files come") << "ok"
                                         << "succeeded";
        QTest::newRow("game files fail") << "fail:offline"
                                         << "Could not download game files: offline";
        QTest::newRow("cancelled by the player") << "abort"
                                                 << "aborted";
        QTest::newRow("an earlier update's record stands")
            << "earlier"
            << "An earlier update of this instance had not ended; it is undone now. Start the update again.";
        QTest::newRow("no room for the update's folder")
            << "no room"
            << "Could not claim the folder %1 for the old version's files.";
        QTest::newRow("no folder given for the update") << "no folder"
                                                        << "Could not claim a folder for the old version's files.";
    }
    void anUpdatesOldFilesStayWhileTheGameFilesCome()
    {
        QFETCH(QString, ending);
        QFETCH(QString, result);
        InstanceFixture fixture;
        QTemporaryDir asideRoot;
        const QString instance = asideRoot.filePath("instances/old");
        writeFile(instance + "/mods/a.jar", "old a");
        // A plain file named "blocked". For "no room" the aside path lies below it, and no folder
        // can be made under a file, so the claim fails.
        writeFile(asideRoot.filePath("blocked"));
        const QString aside = ending == "no folder" ? QString()
                              : ending == "no room" ? asideRoot.filePath("blocked/abc")
                                                    : asideRoot.filePath("instances/.old-files/abc");
        if (ending == "earlier")
            QVERIFY(stageAnEarlierRecord(instance));
        // The prefix "no " covers both "no room" and "no folder". In these rows and in "earlier",
        // the failing claim ends the task while the libraries step still waits.
        const bool claimFails = ending == "earlier" || ending.startsWith("no ");
        QStringList journal;
        // The test keeps a pointer to the step, so it can end it at the moment it chooses. Until
        // then the task cannot finish by way of the game files.
        auto held = makeShared<ScriptedStep>("libraries", "wait", &journal);
        ScriptedCreationTask task(&m_questions);
        task.setAsidePath(aside);
        updateReplacing(task, instance, "mods/a.jar");
        task.onCreate = [&](ScriptedCreationTask*) -> std::unique_ptr<BaseInstance> {
            return std::make_unique<StepsInstance>(fixture.globalSettings(), fixture.makeInstance("new"),
                                                   QList<Task::Ptr>{held});
        };
        QSignalSpy finished(&task, &Task::finished);
        QSignalSpy aborted(&task, &Task::aborted);
        LogCapture log;
        task.start();
        if (!claimFails) {
            // The libraries step holds the game files; the update's folder is claimed meanwhile, in either order.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(aside) && journal == QStringList{"libraries"}, 10000);
            QVERIFY(finished.isEmpty());
            QCOMPARE(readFile(instance + "/mods/a.jar"), QByteArray("old a"));
            if (ending == "abort")
                QVERIFY(task.abort());
            else
                held->finishAs(ending);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        const QString outcome = task.wasSuccessful() ? QString("succeeded")
                                : !aborted.isEmpty() ? QString("aborted")
                                                     : task.failReason();
        // arg() warns about a text without a placeholder, so it is applied just to the results
        // that contain one.
        QCOMPARE(outcome, result.contains("%1") ? result.arg(aside) : result);
        QCOMPARE(readFile(instance + "/mods/a.jar"), QByteArray("old a"));
        // The claimed folder outlives the task after a success, because the commit still needs it.
        // After a failure or an abort it must be gone.
        QCOMPARE(!aside.isEmpty() && QFileInfo::exists(aside), task.wasSuccessful());
        // The end comes once, though both the claim and the game files lead to it.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
        // The journal and the signals would not show a step or claim that reports to a task
        // already ended. The log would, through its "while not running" message.
        QVERIFY2(!log.contains("while not running"), qPrintable(log.text()));
    }

    // A creation dropped while its update settles an earlier update's record, then its staging folder's removal:
    // the removal waits until the settling has ended.
    void aDroppedUpdatesClaimEndsBeforeItsStagingFolderGoes()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        // A real staging folder of a real list is needed here, because the order under test is
        // between the list's removal of that folder and the work still on the pool.
        const QString stagingPath = stagingFolderOf(list);
        QVERIFY(!stagingPath.isEmpty());
        QTemporaryDir asideRoot;
        const QString instance = asideRoot.filePath("instances/old");
        writeFile(instance + "/mods/a.jar", "old a");
        QVERIFY(stageAnEarlierRecord(instance));
        auto task = std::make_unique<ScriptedCreationTask>(&m_questions);
        task->setStagingPath(stagingPath);
        task->setAsidePath(asideRoot.filePath("instances/.old-files/abc"));
        updateReplacing(*task, instance, "mods/a.jar");
        task->onCreate = [&](ScriptedCreationTask*) { return pendingInstance(fixture, "new"); };
        HeldPoolRun run;
        // Settling the earlier record moves "mods/b.jar" back into the instance. The hook holds
        // the pool thread at that move, so the task can be dropped while the settling is under
        // way.
        const UpdateFaultScope faults([point = run.point()](UpdateFaults::Step step, const QString&, const QString&) {
            if (step == UpdateFaults::Step::Move)
                point();
            return true;
        });
        task->start();
        // The helper takes ownership of the task along with the held run, so the task must not be
        // used after this call.
        removalWaitsForTheDroppedRun(list, std::move(task), run, stagingPath);
        // The settling went through to its end although its task was gone, so the file is back in
        // the instance.
        QCOMPARE(readFile(instance + "/mods/b.jar"), QByteArray("old b"));
    }

    // Without an update and without game file steps there is nothing to wait for, so the task
    // succeeds inside start() and the count can be read directly.
    void noUpdateStepsSucceedsAtOnce()
    {
        InstanceFixture fixture;
        ScriptedCreationTask task(&m_questions);
        task.onCreate = [&](ScriptedCreationTask*) { return pendingInstance(fixture, "new"); };
        QSignalSpy succeeded(&task, &Task::succeeded);
        task.start();
        QCOMPARE(succeeded.count(), 1);
        // The created instance stays available after success, and the cast shows which type of
        // instance the fixture had loaded.
        QVERIFY(qobject_cast<PendingGameInstance*>(task.createdInstance()));
    }
};

QUILL_TEST(InstanceCreationTaskTest)
#include "InstanceCreationTaskTest.moc"
