/*
 * Checks how a component list is written to ovx-pack.json, how it is read back, which content is
 * refused and when a save reaches the disk. Qt Test runs the private slots as tests and repeats a
 * test for each row of its matching _data slot. Each test builds its own PackFixture, so no list
 * is carried from one to the next. A list writes only after a successful readPack or a call to
 * buildingFromScratch; from then on an edit schedules a save, and saveNow starts it without the
 * delay. The last three tests deal with timing: a burst of edits, then writes held on the pool
 * while newer ones arrive.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "HeldDurableSync.h"
#include "PackFixture.h"
#include "PackRead.h"
#include "TestRegistry.h"

namespace {
// The loader in row 1 starts disabled, so the first toggle in the tests below enables it and the
// second disables it again.
const QByteArray twoComponents = R"({"formatVersion": 1, "components": [
    {"uid": "net.minecraft", "version": "1.20.1", "important": true, "cachedVersion": "1.20.1"},
    {"uid": "net.fabricmc.fabric-loader", "version": "0.15.0", "disabled": true}]})";

// Gives the uids in row order, so a comparison with it checks order and count as well as content.
QStringList uids(const PackProfile& profile)
{
    QStringList result;
    for (int row = 0; row < profile.rowCount(); ++row)
        result << profile.getComponent(row)->getID();
    return result;
}
}  // namespace

// The pack file: what is written, what is read back, and which files are turned away.
class PackFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Makes a round trip through two fixtures. The second list is filled from the JSON alone, so a
    // field that was never written can't pass by still being in memory.
    void writtenFileReadsBackTheSameComponents()
    {
        PackFixture pack;
        // Nothing was loaded here, so this call is what permits the list to be saved. Without it
        // edits schedule nothing, as listThatNeverLoadedNeverWrites shows.
        pack.profile->buildingFromScratch();
        auto component = makeShared<Component>(pack.profile.get(), "org.example.lib");
        component->m_version = "2.0";
        component->m_cachedName = "Example";
        component->m_cachedVersion = "2.0.1";
        component->m_cachedVolatile = true;
        // The requirement fills the second field and leaves the third empty, while the conflict
        // does the reverse. Together they show that both fields survive the round trip.
        component->m_cachedRequires = {{"net.minecraft", "1.20.1", {}}};
        component->m_cachedConflicts = {{"org.other", {}, "3"}};
        pack.profile->appendComponent(component);
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), "org.example.off"));
        QVERIFY(pack.profile->getComponent(1)->setEnabled(false));
        pack.profile->saveNow();
        QVERIFY(!pack.profile->saveIsScheduled());

        const QJsonObject root = pack.readPack();
        QCOMPARE(root.value("formatVersion"), QJsonValue(1));
        const QJsonArray components = root.value("components").toArray();
        // Comparing the whole object also proves that nothing else was written: an extra key such
        // as an empty version would fail here.
        QCOMPARE(components.size(), 2);
        // Flags only when true, texts only when not empty.
        QCOMPARE(components[1].toObject(), (QJsonObject{{"uid", "org.example.off"}, {"disabled", true}}));
        QCOMPARE(components[0].toObject().value("cachedVolatile"), QJsonValue(true));
        QVERIFY(!components[0].toObject().contains("important"));

        PackFixture reread;
        reread.writePack(QJsonDocument(root).toJson());
        QVERIFY(readPack(*reread.profile).success);
        QCOMPARE(uids(*reread.profile), (QStringList{"org.example.lib", "org.example.off"}));
        const auto back = reread.profile->getComponent(0);
        QCOMPARE(back->m_version, "2.0");
        QCOMPARE(back->getName(), "Example");
        // The cached version wins over the plain one: m_version is still 2.0, yet getVersion gives
        // 2.0.1. The two are stored apart, so neither may overwrite the other on reading.
        QCOMPARE(back->getVersion(), "2.0.1");
        QVERIFY(back->m_cachedVolatile);
        QVERIFY(Meta::deepEquals(back->m_cachedRequires, component->m_cachedRequires));
        QVERIFY(Meta::deepEquals(back->m_cachedConflicts, component->m_cachedConflicts));
        QVERIFY(!reread.profile->getComponent(1)->isEnabled());
    }

    // A list with no components still has to write the components key, because a file without that
    // key is refused on reading, as the "no components" row below shows.
    void emptyListIsWrittenAsEmptyArray()
    {
        PackFixture pack;
        pack.profile->buildingFromScratch();
        pack.profile->saveNow();
        QCOMPARE(pack.readPack(), (QJsonObject{{"formatVersion", 1}, {"components", QJsonArray()}}));
    }

    // Each row holds the file content and the start of the expected error, where %1 stands for the
    // file name.
    void badFilesLeaveTheListUnchanged_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QString badFormat = "Couldn't parse %1 : bad file format";
        QTest::newRow("format 2") << QByteArray(R"({"formatVersion": 2, "components": []})") << badFormat;
        // The version has to be exactly the number 1. Cutting 1.5 down to an integer, or
        // converting the text "1" in the next row, would wrongly let these files through.
        QTest::newRow("format 1.5") << QByteArray(R"({"formatVersion": 1.5, "components": []})") << badFormat;
        QTest::newRow("format as text") << QByteArray(R"({"formatVersion": "1", "components": []})") << badFormat;
        QTest::newRow("no components") << QByteArray(R"({"formatVersion": 1})") << badFormat;
        QTest::newRow("component not an object")
            << QByteArray(R"({"formatVersion": 1, "components": [1]})") << badFormat;
        QTest::newRow("uid not text") << QByteArray(R"({"formatVersion": 1, "components": [{"uid": 3}]})") << badFormat;
        // One malformed requirement inside a component is enough to refuse the whole file, not
        // just that entry.
        QTest::newRow("broken requirement")
            << QByteArray(R"({"formatVersion": 1, "components": [{"uid": "a.b", "cachedRequires": [{}]}]})")
            << badFormat;
        QTest::newRow("not json") << QByteArray("{") << "Couldn't parse %1 as json: the file is damaged";
        // Well-formed, but larger than any components file: not read at all.
        QTest::newRow("larger than the bound")
            << QByteArray(R"({"formatVersion": 1, "components": []})") + QByteArray(8 << 20, ' ')
            << "%1 is larger than 8.00 MiB";
    }
    // Loads a good file first so that the list has something to lose, then checks that a failed
    // read keeps both components in order.
    void badFilesLeaveTheListUnchanged()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        PackFixture pack;
        pack.writePack(twoComponents);
        QVERIFY(readPack(*pack.profile).success);
        pack.writePack(text);

        // Each ignoreMessage call takes one message and fails the test if none arrives. Two
        // critical messages are therefore required, and the broad pattern is registered first so
        // that it takes the earlier one and leaves the load failure for the specific pattern.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("."));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("."));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to load the component config"));
        const PackProfile::Result result = readPack(*pack.profile);
        QVERIFY(!result.success);
        // Only the start is compared, so an error may carry further detail after it. The name
        // shown here is the bare file name, unlike the missing-file error, which gives the full
        // path.
        QVERIFY2(result.error.startsWith(message.arg("ovx-pack.json")), qPrintable(result.error));
        QCOMPARE(uids(*pack.profile), (QStringList{"net.minecraft", "net.fabricmc.fabric-loader"}));
    }

    // A missing file counts as a failed read, not as an empty list.
    void missingFileIsReported()
    {
        PackFixture pack;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("doesn't exist"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to load"));
        const PackProfile::Result result = readPack(*pack.profile);
        QVERIFY(!result.success);
        QCOMPARE(
            result.error,
            QString("Components file %1 doesn't exist. This should never happen.").arg(pack.path("ovx-pack.json")));
    }

    // Absent keys read as empty texts, empty sets and false flags. A disabled flag in the file has
    // no effect on a component that is dependencyOnly or important: both come back enabled.
    void readingFillsDefaultsAndKeepsPinnedComponentsEnabled()
    {
        PackFixture pack;
        pack.writePack(R"({"formatVersion": 1, "components": [
            {"uid": "a.plain"},
            {"uid": "a.dependency", "dependencyOnly": true, "disabled": true},
            {"uid": "a.important", "important": true, "disabled": true}]})");
        QVERIFY(readPack(*pack.profile).success);
        const auto plain = pack.profile->getComponent("a.plain");
        QVERIFY(plain->m_version.isEmpty() && plain->getVersion().isEmpty());
        QVERIFY(!plain->m_dependencyOnly && !plain->m_important && !plain->m_cachedVolatile);
        QVERIFY(plain->m_cachedRequires.empty() && plain->m_cachedConflicts.empty());
        // With no cachedName in the file, the uid serves as the name.
        QCOMPARE(plain->getName(), "a.plain");
        QVERIFY(pack.profile->getComponent("a.dependency")->isEnabled());
        QVERIFY(pack.profile->getComponent("a.important")->isEnabled());
    }

    // Reading alone must not alter the file: the second entry is dropped from the list, but no
    // save is scheduled because of it.
    void duplicateUidKeepsTheFirstAndIsNotRewritten()
    {
        PackFixture pack;
        const QByteArray text = R"({"formatVersion": 1, "components": [
            {"uid": "a.b", "version": "1"}, {"uid": "a.b", "version": "2"}]})";
        pack.writePack(text);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Ignoring duplicate component entry a.b"));
        QVERIFY(readPack(*pack.profile).success);
        QCOMPARE(pack.profile->rowCount(), 1);
        QCOMPARE(pack.profile->getComponent(0)->m_version, "1");
        QVERIFY(!pack.profile->saveIsScheduled());
    }

    void unusableUidIsSetAsideAndNamesNoFile()
    {
        PackFixture pack;
        // This is the file a careless path would reach: patches/ plus "../x" plus .json resolves
        // to x.json beside the patches folder.
        QFile outside(pack.path("x.json"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();
        pack.writePack(R"({"formatVersion": 1, "components": [
            {"uid": "../x"}, {"uid": "net.minecraft"}]})");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unusable uid \"../x\""));
        QVERIFY(readPack(*pack.profile).success);
        QCOMPARE(uids(*pack.profile), QStringList{"net.minecraft"});

        // A component made in code with such a uid still names no file, so removing it touches nothing.
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), "../x"));
        // Removal still succeeds when the uid has no patch path; the component simply leaves the
        // list without a file being deleted.
        QVERIFY(pack.profile->remove("../x"));
        QVERIFY(QFile::exists(pack.path("x.json")));
    }

    // Entries whose uid may not name a file are never listed, yet a save writes them back as they were.
    void setAsideEntriesSurviveASave_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("climbing uid first")
            << QJsonArray{QJsonObject{{"uid", "../x"}, {"version", "1"}, {"note", "kept"}}, QJsonObject{{"uid", "a.b"}}}
            << QStringList{"a.b"};
        QTest::newRow("blank in uid between")
            << QJsonArray{QJsonObject{{"uid", "a.b"}}, QJsonObject{{"uid", "a b"}, {"disabled", true}},
                          QJsonObject{{"uid", "c.d"}}}
            << QStringList{"a.b", "c.d"};
        QTest::newRow("empty uid last") << QJsonArray{QJsonObject{{"uid", "a.b"}}, QJsonObject{{"uid", ""}}}
                                        << QStringList{"a.b"};
        QTest::newRow("two in a row") << QJsonArray{QJsonObject{{"uid", "x/y"}}, QJsonObject{{"uid", "a..b"}},
                                                    QJsonObject{{"uid", "a.b"}}}
                                      << QStringList{"a.b"};
        QTest::newRow("nothing else") << QJsonArray{QJsonObject{{"uid", "a\\b"}, {"cachedName", "Odd"}}}
                                      << QStringList();
    }
    void setAsideEntriesSurviveASave()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(QStringList, listed);
        PackFixture pack;
        pack.writePack(QJsonDocument(QJsonObject{{"formatVersion", 1}, {"components", entries}}).toJson());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unusable uid"));
        // One warning is expected for each entry set aside. For "two in a row" that is 3 entries
        // minus 1 listed = 2, so a second message has to be registered; the other rows give 1.
        if (entries.size() - listed.size() > 1)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unusable uid"));
        QVERIFY(readPack(*pack.profile).success);
        QCOMPARE(uids(*pack.profile), listed);

        // An edit makes the list save itself; the new component goes after everything that was there.
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), "org.example.new"));
        QVERIFY(pack.profile->saveIsScheduled());
        pack.profile->saveNow();
        // The listed entries in the rows carry only a uid, so writing them again yields the same
        // objects and the whole array can be compared. The new component has no other values
        // either and is written as a uid alone.
        QJsonArray expected = entries;
        expected.append(QJsonObject{{"uid", "org.example.new"}});
        QCOMPARE(pack.readPack().value("components").toArray(), expected);
    }

    // A usable uid maps to a .json file in patches, dots included. An empty second column means
    // that the uid must give no path.
    void patchPaths_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("relative");
        QTest::newRow("game") << "net.minecraft"
                              << "patches/net.minecraft.json";
        QTest::newRow("custom jar mod") << "custom.jarmod.0b5c"
                                        << "patches/custom.jarmod.0b5c.json";
        QTest::newRow("climbing") << "../../x" << QString();
        QTest::newRow("placeholder") << "a%1" << QString();
        QTest::newRow("separator") << "a/b" << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void patchPaths()
    {
        QFETCH(QString, uid);
        QFETCH(QString, relative);
        PackFixture pack;
        // The empty case is handled apart so that it is compared with an empty string and not with
        // a path inside the pack folder.
        QCOMPARE(pack.profile->patchFilePathForUid(uid), relative.isEmpty() ? QString() : pack.path(relative));
    }

    // Edits to a list that was neither loaded nor started from scratch stay in memory. Otherwise a
    // nearly empty list could overwrite a pack file that had merely failed to load.
    void listThatNeverLoadedNeverWrites()
    {
        PackFixture pack;
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), "a.b"));
        pack.profile->getComponent(0)->setEnabled(false);
        QVERIFY(!pack.profile->saveIsScheduled());
        // Dropping the list is part of the check: its destruction must not write the pending edits
        // either.
        pack.profile.reset();
        QVERIFY(!QFile::exists(pack.path("ovx-pack.json")));
    }

    // The one timed behaviour of the list: a burst of changes is written once, 5 s after its last change.
    void burstOfChangesIsWrittenOnceAfterTheLast()
    {
        PackFixture pack;
        pack.writePack(twoComponents);
        QVERIFY(readPack(*pack.profile).success);
        // With the loaded file gone, the file's existence shows that the list has written.
        QFile::remove(pack.path("ovx-pack.json"));
        const auto loader = pack.profile->getComponent(1);
        // Toggles a second apart: a timer that is not restarted fires at least two seconds before the right one.
        QElapsedTimer sinceLastChange;
        for (int toggle = 0; toggle < 3; ++toggle) {
            if (toggle > 0)
                QTest::qWait(1000);
            // The empty value is enough, because setting the check state role flips the component
            // whatever value is passed.
            QVERIFY(pack.profile->setData(pack.profile->index(1, 0), {}, Qt::CheckStateRole));
            sinceLastChange.start();
        }
        // The toggles fall at about 0, 1 and 2 s, so the write is due at about 7 s. A timer
        // started by the first toggle alone would fire at 5 s, before this wait ends at about 6 s.
        QTest::qWait(4000);
        // A loaded machine can oversleep the wait; only a look inside the window tells anything.
        if (sinceLastChange.elapsed() < 4700)
            QVERIFY(!QFile::exists(pack.path("ovx-pack.json")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pack.path("ovx-pack.json")), 3000);
        // A coarse timer may fire up to 5 % early.
        QVERIFY(sinceLastChange.elapsed() >= 4750);
        QVERIFY(!pack.profile->saveIsScheduled());
        // Disabled, enabled, disabled, enabled: the file holds the last state.
        QVERIFY(loader->isEnabled());
        QVERIFY(!pack.readPack().value("components").toArray()[1].toObject().contains("disabled"));
    }

    // Saving at once (as a new instance does before its folder moves) hands the write to the pool too. A
    // change saved while that write is held there lands after it, and the file holds it whole.
    void saveNowLandsOnThePoolNewestLast()
    {
        PackFixture pack;
        // The hold has to exist before the first save, so that this write is the one caught on the
        // pool.
        HeldDurableSync hold(pack.path("ovx-pack.json"));
        QSignalSpy saved(pack.profile.get(), &PackProfile::saved);
        pack.profile->buildingFromScratch();
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), "net.minecraft"));
        pack.profile->saveNow();
        QVERIFY(hold.waitForStart());
        // The pending mark is cleared once the write is handed over, not when it lands. It
        // therefore says nothing about whether the file is on disk yet.
        QVERIFY(!pack.profile->saveIsScheduled());
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), "org.example.late"));
        pack.profile->saveNow();
        // Neither save may be reported yet, since the first is still held and the second has to
        // wait behind it.
        QCOMPARE(saved.count(), 0);
        QVERIFY(hold.landsOnceReleased(saved));
        const QJsonArray components = pack.readPack().value("components").toArray();
        QCOMPARE(components.size(), 2);
        QCOMPARE(components[1].toObject().value("uid"), QJsonValue("org.example.late"));
    }

    // The deferred save is written on the pool. A change saved while that write is held there lands after it,
    // whole, and a reload meanwhile keeps the list instead of reading the older file.
    void deferredSavesLandOnThePoolNewestLast()
    {
        PackFixture pack;
        pack.writePack(twoComponents);
        QVERIFY(readPack(*pack.profile).success);
        HeldDurableSync hold;
        QSignalSpy saved(pack.profile.get(), &PackProfile::saved);
        const QModelIndex loader = pack.profile->index(1, 0);
        QVERIFY(pack.profile->setData(loader, {}, Qt::CheckStateRole));
        // Starts the deferred write directly, which spares the test the 5 s delay. This write
        // carries the loader as enabled.
        pack.profile->saveOnPool();
        QVERIFY(hold.waitForStart());
        QVERIFY(pack.profile->setData(loader, {}, Qt::CheckStateRole));
        pack.profile->saveNow();
        // The reload comes while one write is held and a newer one is waiting, so memory is the
        // only place sure to have the latest state.
        pack.profile->reload(Net::Mode::Offline);
        QVERIFY(!pack.profile->getComponent(1)->isEnabled());
        hold.release();
        QVERIFY(saved.wait(10000));
        // The signal's first argument tells whether the write succeeded. The file is read after
        // this first signal, so it must not come before the newest write has landed.
        QCOMPARE(saved.first().first().toBool(), true);
        QVERIFY(hold.writer() != QThread::currentThread());
        const QJsonArray components = pack.readPack().value("components").toArray();
        QCOMPARE(components.size(), 2);
        // The second toggle disabled the loader again. Had the held write landed last, the loader
        // would be enabled and this key would be absent.
        QCOMPARE(components[1].toObject().value("disabled"), QJsonValue(true));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after its
// definition.
QUILL_TEST(PackFileTest)
#include "PackFileTest.moc"
