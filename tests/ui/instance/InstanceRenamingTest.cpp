/*
 * Renames instance folders through askToUpdateInstanceDirName() and checks the returned root, the
 * folders on disk, the boxes shown and the stored mode. Each test starts with the instances "Pack"
 * and "Taken" in a fresh fixture. The "InstRenamingMode" setting decides the path: AskEverytime
 * raises a question, PhysicalDir renames at once and MetadataOnly leaves the folder alone. The
 * answer comes later through a callback, so a RenameBoxAnswers has to exist before a call that may
 * raise a box, and the helper keeps the event loop running meanwhile.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <optional>

#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "ui/instance/InstanceRenaming.h"

namespace {
// Answers the modal message boxes opened meanwhile, in order, and keeps their titles and texts; ticks a
// box's check box first when asked to. A box beyond the given answers is rejected.
class RenameBoxAnswers
{
public:
    explicit RenameBoxAnswers(QList<QMessageBox::StandardButton> answers, bool tickCheckBox = false)
        : m_answers(std::move(answers)), m_tick(tickCheckBox)
    {
        m_poll.setInterval(10);
        // The timer is a member, so the connection that captures this ends with the object.
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerOpenBox(); });
        m_poll.start();
    }

    QStringList titles;
    QStringList texts;

private:
    void answerOpenBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box can still be the active modal on a later tick, so an answered one is marked;
        // otherwise it would use up the answer meant for the next box.
        if (!box || !box->isVisible() || box->property("renameTestAnswered").toBool())
            return;
        box->setProperty("renameTestAnswered", true);
        titles.append(box->windowTitle());
        texts.append(box->text());
        // The tick has to come before the click, which closes the box.
        if (m_tick && box->checkBox())
            box->checkBox()->setChecked(true);
        if (m_answers.isEmpty())
            box->reject();
        else
            box->button(m_answers.takeFirst())->click();
    }

    // Used up from the front, one for each box; a box must have the button it is answered with.
    QList<QMessageBox::StandardButton> m_answers;
    bool m_tick;
    QTimer m_poll;
};
}  // namespace

class InstanceRenamingTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<InstanceFixture> m_fixture;
    // Declared after the fixture whose settings and folder it uses, so it is also destroyed first.
    std::unique_ptr<InstanceList> m_list;

    BaseInstance* pack() const { return m_list->getInstanceById("Pack"); }
    QString instancePath(const QString& id) const { return m_fixture->instancesPath() + "/" + id; }
    QString renamingMode() const { return m_fixture->globalSettings()->get("InstRenamingMode").toString(); }
    // Asks, and waits for the rename the queue makes.
    QString renameFolderTo(const QString& oldName, const QString& newName)
    {
        // Optional, because an empty root is a real answer, meaning that nothing was renamed; it
        // must differ from no answer at all.
        std::optional<QString> newRoot;
        // Declared after newRoot and so destroyed before it: an answer that comes after the
        // timeout finds its receiver gone instead of writing to a dead variable.
        QObject receiver;
        askToUpdateInstanceDirName(pack(), oldName, newName, nullptr, *m_list, &receiver,
                                   [&newRoot](const QString& root) { newRoot = root; });
        if (!QTest::qWaitFor([&] { return newRoot.has_value(); }, 10000))
            return "<no answer>";
        return *newRoot;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so renames do not carry over.
    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
        m_fixture->globalSettings()->registerSetting("InstRenamingMode", "AskEverytime");
        m_fixture->makeInstance("Pack", {{"name", "Pack"}});
        m_fixture->makeInstance("Taken", {{"name", "Taken"}});
        m_list = std::make_unique<InstanceList>(m_fixture->globalSettings(), m_fixture->instancesPath());
        loadInstancesHere(*m_list);
    }

    void cleanup()
    {
        // The list goes before the fixture it was built on.
        m_list.reset();
        m_fixture.reset();
    }

    void physicalDirModeRenamesWithoutAsking()
    {
        m_fixture->globalSettings()->set("InstRenamingMode", "PhysicalDir");
        // With no answers given, an unexpected box is rejected and its title recorded, so the
        // empty title list below shows that none opened.
        RenameBoxAnswers answerer({});
        const QString newRoot = renameFolderTo("Pack", "My:Pack");
        // The colon cannot stay in the folder name and becomes a dash: "My:Pack" gives "My-Pack".
        QCOMPARE(newRoot, instancePath("My-Pack"));
        QVERIFY(QFileInfo(instancePath("My-Pack") + "/instance.cfg").isFile());
        QVERIFY(!QFileInfo::exists(instancePath("Pack")));
        QCOMPARE(answerer.titles, QStringList());
    }

    void nothingHappensWithoutAReason_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("newName");
        QTest::newRow("same name") << "PhysicalDir"
                                   << "Pack";
        QTest::newRow("metadata only") << "MetadataOnly"
                                       << "Other";
    }
    void nothingHappensWithoutAReason()
    {
        QFETCH(QString, mode);
        QFETCH(QString, newName);
        m_fixture->globalSettings()->set("InstRenamingMode", mode);
        RenameBoxAnswers answerer({});
        QCOMPARE(renameFolderTo("Pack", newName), QString());
        QVERIFY(QFileInfo::exists(instancePath("Pack")));
        QCOMPARE(answerer.titles, QStringList());
    }

    void aTakenFolderNameGetsANumber()
    {
        m_fixture->globalSettings()->set("InstRenamingMode", "PhysicalDir");
        // The folder "Taken" exists since init(), so the new folder becomes "Taken(1)" rather than
        // replacing it.
        QCOMPARE(renameFolderTo("Pack", "Taken"), instancePath("Taken(1)"));
        QVERIFY(QFileInfo::exists(instancePath("Taken(1)")));
    }

    void aRunningInstanceKeepsItsFolder()
    {
        // The mode is AskEverytime here, yet the refusal is the one box shown: a running instance
        // is not asked about.
        pack()->setRunning(true);
        RenameBoxAnswers answerer({QMessageBox::Ok});
        QCOMPARE(renameFolderTo("Pack", "Renamed"), QString());
        QCOMPARE(answerer.titles, QStringList{"Cannot rename instance folder"});
        QVERIFY(QFileInfo::exists(instancePath("Pack")));
        // Set back so that the instance is not torn down as running.
        pack()->setRunning(false);
    }

    void theRememberedAnswerBecomesTheMode_data()
    {
        // The button travels through the data table as an int and is cast back in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("yes") << int(QMessageBox::Yes) << "PhysicalDir" << true;
        QTest::newRow("no") << int(QMessageBox::No) << "MetadataOnly" << false;
    }
    void theRememberedAnswerBecomesTheMode()
    {
        QFETCH(int, answer);
        QFETCH(QString, storedMode);
        QFETCH(bool, renamed);
        // The second argument ticks the box's check box, which makes the answer permanent: Yes is
        // stored as PhysicalDir, No as MetadataOnly.
        RenameBoxAnswers answerer({QMessageBox::StandardButton(answer)}, true);
        const QString newRoot = renameFolderTo("Pack", "Renamed");
        QCOMPARE(answerer.texts.value(0),
                 QString("Would you also like to rename the instance folder?\n\nOld name: Pack\nNew name: Renamed"));
        QCOMPARE(renamingMode(), storedMode);
        QCOMPARE(newRoot, renamed ? instancePath("Renamed") : QString());
        QCOMPARE(QFileInfo::exists(instancePath("Renamed")), renamed);
    }

    void anUnrememberedAnswerLeavesTheModeAlone()
    {
        // The check box stays unticked, so No holds for this one rename.
        RenameBoxAnswers answerer({QMessageBox::No});
        QCOMPARE(renameFolderTo("Pack", "Renamed"), QString());
        QCOMPARE(renamingMode(), QString("AskEverytime"));
    }

    void linkedInstancesAreListedBeforeGoingOn()
    {
        // Nothing links to "Pack" yet, so it returns true without a box; no answerer is there to
        // close one.
        QVERIFY(checkLinkedInstances("Pack", nullptr, "Deleting", *m_list));

        // The link is recorded on the side of the linking instance, as a JSON list of ids, so the
        // check has to search the other instances for "Pack".
        m_fixture->makeInstance("LinkA", {{"name", "A"}, {"linkedInstances", R"(["Pack"])"}});
        m_fixture->makeInstance("LinkB", {{"name", "B"}, {"linkedInstances", R"(["Pack","Other"])"}});
        loadInstancesHere(*m_list);
        {
            // The scope ends this answerer before the next one starts, as two polling at once
            // would compete for the same box.
            RenameBoxAnswers answerer({QMessageBox::No});
            QVERIFY(!checkLinkedInstances("Pack", nullptr, "Deleting", *m_list));
            QCOMPARE(answerer.titles, QStringList{"There are linked instances"});
            // Split into lines so that each id must stand on a line of its own; the ids are
            // listed, not the names A and B.
            const QStringList lines = answerer.texts.value(0).split('\n');
            QVERIFY(lines.contains("LinkA"));
            QVERIFY(lines.contains("LinkB"));
            QVERIFY(answerer.texts.first().contains("Deleting it could break"));
        }
        // This mode does not ask about the rename itself, so the answers below go to the warning
        // about linked instances.
        m_fixture->globalSettings()->set("InstRenamingMode", "PhysicalDir");
        {
            RenameBoxAnswers refuse({QMessageBox::No});
            QCOMPARE(renameFolderTo("Pack", "Renamed"), QString());
            QVERIFY(QFileInfo::exists(instancePath("Pack")));
        }
        RenameBoxAnswers agree({QMessageBox::Yes});
        QCOMPARE(renameFolderTo("Pack", "Renamed"), instancePath("Renamed"));
    }

    // The free name is chosen on the pool before anything is asked: a receiver gone before the answer is told
    // nothing, and nothing is renamed for it.
    void aReceiverGoneWhileTheNameIsChosenRenamesNothing()
    {
        m_fixture->globalSettings()->set("InstRenamingMode", "PhysicalDir");
        RenameBoxAnswers answerer({});
        bool answered = false;
        {
            // Holds up the pool, so the name cannot be chosen before the inner scope ends.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            // Declared after the blocker and so destroyed before the pool is released.
            QObject receiver;
            askToUpdateInstanceDirName(pack(), "Pack", "Renamed", nullptr, *m_list, &receiver,
                                       [&answered](const QString&) { answered = true; });
            QVERIFY(!answered);
        }
        // Two rounds: the first lets the name be chosen and delivers the posted result, the second
        // would finish and deliver a rename started by that result.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCoreApplication::sendPostedEvents();
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!answered);
        QCOMPARE(answerer.titles, QStringList());
        QVERIFY(QFileInfo::exists(instancePath("Pack")));
        QVERIFY(!QFileInfo::exists(instancePath("Renamed")));
    }
};

QUILL_TEST(InstanceRenamingTest)
#include "InstanceRenamingTest.moc"
