/*
 * Loads a ModFolderModel from a temporary folder of small generated jars and compares its rows,
 * headers, dependency counts and questions with literal expectations. The usual path is that
 * writeMod puts jars on disk, resourcesParsed brings the rows and the dependency graph up to date,
 * and rowsOf turns mod ids into the indexes a change takes. Questions go to a Choices object set
 * on the model before the change, and togglesLanded has to pass before states or files are
 * compared. Tests about the moments in between call update themselves and wait on the model's
 * signals.
 */
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "ArchiveFixture.h"
#include "GameInstanceFixture.h"
#include "ResourcesParsed.h"
#include "TestRegistry.h"
#include "TogglesLanded.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourceQuestions.h"

namespace {
// Answers each three-way question with the same choice and each yes/no question with the next answer (No once
// they run out), and records them.
class Choices final : public ResourceQuestions
{
public:
    // With no confirmations given, confirm answers No from the first call on.
    explicit Choices(Choice choice, QList<bool> confirmations = {})
        : m_choice(choice), m_confirmations(std::move(confirmations))
    {}
    bool confirm(const QString& title, const QString&) override
    {
        // The title is recorded before the answer is worked out, so a question refused for want of
        // answers still shows up in the list.
        confirmed << title;
        // The emptiness test has to come first, since takeFirst needs a non-empty list. With
        // {false, true} the answers run No, Yes, and then No for good.
        return !m_confirmations.isEmpty() && m_confirmations.takeFirst();
    }
    Choice choose(const QString& title, const QString& text, const QString&, const QString&) override
    {
        // Title and text are joined with a bar so that one string comparison covers both, as in
        // "Confirm enable|The enabled mod(s) ...".
        asked << title + "|" + text;
        return m_choice;
    }
    // Filled by choose alone, while confirmed is filled by confirm alone, both in call order. A
    // test can therefore tell which kind of question came up and how often.
    QStringList asked;
    QStringList confirmed;

private:
    Choice m_choice;
    // Used up from the front, so one object carries its remaining answers over to later changes in
    // the same test.
    QList<bool> m_confirmations;
};

// A Fabric mod jar with the given id and requirements.
void writeMod(const QString& path, const QString& id, const QStringList& depends)
{
    // Each requirement becomes a pair that accepts any version: {"b", "minecraft"} gives
    // "b":"*","minecraft":"*". An empty list leaves "depends":{}, which is still valid JSON.
    QStringList entries;
    for (const QString& dependency : depends)
        entries << QString("\"%1\":\"*\"").arg(dependency);
    // The ids go into the text without escaping, so they must not hold quotes or backslashes.
    const QByteArray json = QString("{\"schemaVersion\":1,\"id\":\"%1\",\"version\":\"1\",\"depends\":{%2}}")
                                .arg(id, entries.join(','))
                                .toUtf8();
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but its body
    // carries on after the call.
    QVERIFY(ArchiveFixture::write(path, {ArchiveFixture::file("fabric.mod.json", json)}, "zip"));
}

// Relies on allMods listing the mods in row order, as the position in that list is used as the
// model row. The result follows the rows and not the order of modIds, and an id without a mod is
// left out silently, so a misspelt id yields an empty selection. The indexes are not persistent:
// take them right before the call that uses them.
QModelIndexList rowsOf(const ModFolderModel& model, const QStringList& modIds)
{
    QModelIndexList indexes;
    const QList<Mod*> mods = model.allMods();
    for (int row = 0; row < mods.size(); ++row) {
        if (modIds.contains(mods.at(row)->mod_id()))
            indexes << model.index(row, 0);
    }
    return indexes;
}

// "id:enabled:requires/requiredBy" per mod, sorted.
QStringList states(const ModFolderModel& model)
{
    QStringList lines;
    for (const Mod* mod : model.allMods())
        lines << QString("%1:%2:%3/%4")
                     .arg(mod->mod_id())
                     .arg(mod->enabled() ? "on" : "off")
                     .arg(mod->requiresCount())
                     .arg(mod->requiredByCount());
    // Row order is no part of what these tests check, so sorting takes it out. Expected lists have
    // to be written in the same order, by id.
    lines.sort();
    return lines;
}
}  // namespace

class ModFolderModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no jar is
    // left over from the row before.
    void init()
    {
        // Emplacing destroys the previous QTemporaryDir first, which deletes its folder with all
        // that the last test wrote.
        QVERIFY(m_dir.emplace().isValid());
        m_folder = QDir(m_dir->filePath("mods"));
        // The temporary folder starts out empty, so the subfolder has to be made before a jar can
        // be written into it.
        QDir().mkpath(m_folder.path());
    }

    // Keeps two cases apart that both lack mod details: a sound zip without a descriptor has an
    // empty version and counts as readable, while a file that can't be opened as an archive shows
    // "Unreadable" as its version.
    void damagedJarsAreMarked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("a mod") << "mod"
                               << "1" << false;
        QTest::newRow("a zip without a descriptor") << "plain zip"
                                                    << "" << false;
        QTest::newRow("cut short") << "cut"
                                   << "Unreadable" << true;
        QTest::newRow("not an archive") << "garbage"
                                        << "Unreadable" << true;
    }
    void damagedJarsAreMarked()
    {
        QFETCH(QString, kind);
        QFETCH(QString, version);
        QFETCH(bool, unreadable);
        const QString path = m_folder.filePath("a.jar");
        if (kind == "plain zip") {
            QVERIFY(ArchiveFixture::write(path, {ArchiveFixture::file("readme.txt", "x")}, "zip"));
        } else {
            // Both damaged kinds start from a complete jar and are spoiled afterwards. The plain
            // "mod" kind passes through the same branch untouched.
            writeMod(path, "a", {});
            // The QFile ends with this block, which closes it, so the damage is on disk before the
            // model looks at the folder. Ten bytes cut off the zip directory, which sits at the
            // end of an archive, and opening with WriteOnly empties the file before the garbage
            // goes in.
            QFile file(path);
            if (kind == "cut")
                QVERIFY(file.resize(10));
            else if (kind == "garbage")
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a jar at all") > 0);
        }
        ModFolderModel model(m_folder, nullptr, true, false);
        QVERIFY(resourcesParsed(model));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.allMods().first()->unreadable(), unreadable);
        QCOMPARE(model.data(model.index(0, 3)).toString(), version);
        // Comparing the match itself with the flag tests both directions: the Name column must
        // carry the text for a damaged jar and must not carry it for a readable one.
        QCOMPARE(model.data(model.index(0, 2), Qt::ToolTipRole).toString() == ModFolderModel::unreadableText(),
                 unreadable);
    }

    void columnsAndDetails()
    {
        writeMod(m_folder.filePath("a.jar"), "a", {});
        ModFolderModel model(m_folder, nullptr, true, false);
        // Attached while the model is still empty, so it also watches the signals that the first
        // load sends. A broken model contract then fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(resourcesParsed(model));
        QCOMPARE(model.columnCount(), 13);
        // Asked below a row, the model reports no columns, as a flat table must. A tree view would
        // otherwise expect children there.
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.headerData(11, Qt::Horizontal).toString(), "Requires");
        QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QCOMPARE(model.headerData(12, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 "For each mod, the number of other mods which depend on it.");
        // The column numbers used here are the sections listed in headerSections_data, so moving a
        // column means changing both tests.
        QCOMPARE(model.columnToSortKey(9), SortType::GAME_VERSIONS);
        QCOMPARE(model.data(model.index(0, 2)).toString(), "a");
        QCOMPARE(model.data(model.index(0, 3)).toString(), "1");
        // The check box in column 0 carries the enabled state, so it is read through
        // CheckStateRole and not as text.
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(model.data(model.index(0, 11)).toInt(), 0);
        QCOMPARE(model.id(), "mods");
        QVERIFY(model.isValid());
    }

    void headerSections_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("0") << 0 << "Enable"
                           << "Is the mod enabled?";
        // The one section with a name but no tooltip. The null string makes the test demand an
        // invalid value for the tooltip.
        QTest::newRow("1") << 1 << "Image" << QString();
        QTest::newRow("2") << 2 << "Name"
                           << "The name of the mod.";
        QTest::newRow("3") << 3 << "Version"
                           << "The version of the mod.";
        QTest::newRow("4") << 4 << "Last Modified"
                           << "The date and time this mod was last changed (or added).";
        QTest::newRow("5") << 5 << "Provider"
                           << "The source provider of the mod.";
        QTest::newRow("6") << 6 << "Size"
                           << "The size of the mod.";
        QTest::newRow("7") << 7 << "Side"
                           << "On what environment the mod is running.";
        QTest::newRow("8") << 8 << "Loaders"
                           << "The mod loader.";
        QTest::newRow("9") << 9 << "Minecraft Versions"
                           << "The supported minecraft versions.";
        QTest::newRow("10") << 10 << "Release Type"
                            << "The release type.";
        QTest::newRow("11") << 11 << "Requires"
                            << "For each mod, the number of other mods it depends on.";
        QTest::newRow("12") << 12 << "Required By"
                            << "For each mod, the number of other mods which depend on it.";
        // The last of the 13 columns is section 12, so 13 is the first number out of range and
        // must give neither name nor tooltip.
        QTest::newRow("past the last") << 13 << QString() << QString();
    }
    void headerSections()
    {
        QFETCH(int, section);
        QFETCH(QString, name);
        QFETCH(QString, tooltip);
        ModFolderModel model(m_folder, nullptr, true, false);
        // The model answers alike for both orientations, so a vertical header gets the column
        // names too.
        for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            QCOMPARE(model.headerData(section, orientation).toString(), name);
            QCOMPARE(model.headerData(section, orientation, Qt::ToolTipRole).toString(), tooltip);
            // An invalid QVariant and an empty string both read as "" through toString, so only
            // isValid shows that no tooltip is offered at all.
            QCOMPARE(model.headerData(section, orientation, Qt::ToolTipRole).isValid(), !tooltip.isEmpty());
            QVERIFY(!model.headerData(section, orientation, Qt::DecorationRole).isValid());
        }
    }

    // While the game runs, each half of a dependency-aware change asks on its own: No to the empty disable
    // half and Yes to the enable half still enables the mod, and the whole answers false.
    void runningGameAsksForEachHalf()
    {
        GameFixture fixture;
        // Declared before the model, which gets the bare pointer. Locals are destroyed in reverse
        // order, so the instance outlives the model.
        const auto instance = fixture.open("inst");
        writeMod(m_folder.filePath("a.jar.disabled"), "a", {});
        ModFolderModel model(m_folder, instance.get(), true, false);
        QVERIFY(resourcesParsed(model));
        instance->setRunning(true);
        // The first answer, No, goes to the disable half and the second, Yes, to the enable half.
        // Swapping them would leave the file disabled.
        Choices choices(ResourceQuestions::Choice::Yes, {false, true});
        model.setQuestions(&choices);
        // False means that not all halves were agreed to, not that nothing changed: the rename to
        // a.jar is checked below.
        QVERIFY(!model.setResourceEnabled(rowsOf(model, {"a"}), EnableAction::ENABLE));
        QVERIFY(togglesLanded(model));
        QCOMPARE(choices.confirmed, (QStringList{"Confirm toggle", "Confirm toggle"}));
        QVERIFY(QFileInfo::exists(m_folder.filePath("a.jar")));
        instance->setRunning(false);
    }

    // The three mods form a chain in which a needs b and b needs c, and all start disabled. Only a
    // is selected, so the rows differ in how far the change spreads. The choice travels as an int
    // and is cast back in the test.
    void chainCountsAndEnablingAsks_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("result");
        QTest::newRow("yes enables all") << int(ResourceQuestions::Choice::Yes)
                                         << QStringList{"a:on:1/0", "b:on:1/1", "c:on:0/1"} << true;
        // No refuses only the related mods. The selected mod is still enabled with its
        // requirements off, and the call counts as done.
        QTest::newRow("no enables the selection")
            << int(ResourceQuestions::Choice::No) << QStringList{"a:on:1/0", "b:off:1/1", "c:off:0/1"} << true;
        QTest::newRow("cancel changes nothing")
            << int(ResourceQuestions::Choice::Cancel) << QStringList{"a:off:1/0", "b:off:1/1", "c:off:0/1"} << false;
    }
    void chainCountsAndEnablingAsks()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, expected);
        QFETCH(bool, result);
        // Two requirements are declared, yet the count expected for a is 1: no jar in this folder
        // has the id minecraft, and only mods that are present are linked.
        writeMod(m_folder.filePath("a.jar.disabled"), "a", {"b", "minecraft"});
        writeMod(m_folder.filePath("b.jar.disabled"), "b", {"c"});
        writeMod(m_folder.filePath("c.jar.disabled"), "c", {});
        ModFolderModel model(m_folder, nullptr, true, false);
        Choices choices{ResourceQuestions::Choice(choice)};
        model.setQuestions(&choices);
        QVERIFY(resourcesParsed(model));
        // Counts cover direct links only. Enabling a needs b and c in the end, but a shows 1/0,
        // and b in the middle shows 1/1.
        QCOMPARE(states(model), (QStringList{"a:off:1/0", "b:off:1/1", "c:off:0/1"}));
        QCOMPARE(model.requiresList("a"), QStringList{"b"});
        QCOMPARE(model.requiredByList("c"), QStringList{"b"});

        QCOMPARE(model.setResourceEnabled(rowsOf(model, {"a"}), EnableAction::ENABLE), result);
        QVERIFY(togglesLanded(model));
        // The whole chain is settled by one question, which names 2 mods: b, needed by a, and c,
        // reached through b.
        QCOMPARE(choices.asked.size(), 1);
        QVERIFY(choices.asked.first().startsWith("Confirm enable|The enabled mod(s) require 2 mod(s).\n"));
        QCOMPARE(states(model), expected);
    }

    void disablingALibraryAsksForItsDependants()
    {
        writeMod(m_folder.filePath("lib.jar"), "lib", {});
        writeMod(m_folder.filePath("x.jar"), "x", {"lib"});
        writeMod(m_folder.filePath("y.jar"), "y", {"lib"});
        ModFolderModel model(m_folder, nullptr, true, false);
        Choices choices(ResourceQuestions::Choice::Yes);
        model.setQuestions(&choices);
        QVERIFY(resourcesParsed(model));
        // The selection itself is not part of the result: with lib selected, the two are x and y.
        QCOMPARE(model.getAffectedMods(rowsOf(model, {"lib"}), EnableAction::DISABLE).size(), 2);
        // TOGGLE gives no single direction to follow, so the result is empty here.
        // setResourceEnabled still finds the related mods of a toggle, as toggleAsksWithBothCounts
        // shows.
        QVERIFY(model.getAffectedMods(rowsOf(model, {"lib"}), EnableAction::TOGGLE).isEmpty());
        QVERIFY(model.setResourceEnabled(rowsOf(model, {"lib"}), EnableAction::DISABLE));
        QVERIFY(togglesLanded(model));
        QCOMPARE(choices.asked, QStringList{"Confirm disable|The disabled mod(s) are required by 2 mod(s).\nWould you "
                                            "like to disable them as well?\nIgnoring them may break the game."});
        // Links don't depend on the enabled state: lib still shows 0/2 after all three were
        // switched off.
        QCOMPARE(states(model), (QStringList{"lib:off:0/2", "x:off:1/0", "y:off:1/0"}));
    }

    void noQuestionWhenTheDependencyIsOn()
    {
        writeMod(m_folder.filePath("a.jar.disabled"), "a", {"b"});
        writeMod(m_folder.filePath("b.jar"), "b", {});
        ModFolderModel model(m_folder, nullptr, true, false);
        // Cancel makes an unwanted question visible twice, as setResourceEnabled would then return
        // false and leave a disabled.
        Choices choices(ResourceQuestions::Choice::Cancel);
        model.setQuestions(&choices);
        QVERIFY(resourcesParsed(model));
        QVERIFY(model.setResourceEnabled(rowsOf(model, {"a"}), EnableAction::ENABLE));
        QVERIFY(togglesLanded(model));
        QVERIFY(choices.asked.isEmpty());
        QCOMPARE(states(model), (QStringList{"a:on:1/0", "b:on:0/1"}));
    }

    void cycleEnds()
    {
        writeMod(m_folder.filePath("a.jar.disabled"), "a", {"b"});
        writeMod(m_folder.filePath("b.jar.disabled"), "b", {"a"});
        ModFolderModel model(m_folder, nullptr, true, false);
        Choices choices(ResourceQuestions::Choice::Yes);
        model.setQuestions(&choices);
        QVERIFY(resourcesParsed(model));
        // From a the walk reaches b, and b leads back to a, which is already selected. It must
        // stop there with 1 mod, neither looping nor counting a as its own requirement.
        QCOMPARE(model.getAffectedMods(rowsOf(model, {"a"}), EnableAction::ENABLE).size(), 1);
        QVERIFY(model.setResourceEnabled(rowsOf(model, {"a"}), EnableAction::ENABLE));
        QVERIFY(togglesLanded(model));
        QCOMPARE(choices.asked.size(), 1);
        QVERIFY(choices.asked.first().contains("require 1 mod(s)"));
        QCOMPARE(states(model), (QStringList{"a:on:1/1", "b:on:1/1"}));
    }

    // The selection mixes both directions. Enabling a brings in b, disabling c brings in d, and so
    // the question names 1 mod for each side.
    void toggleAsksWithBothCounts()
    {
        writeMod(m_folder.filePath("a.jar.disabled"), "a", {"b"});
        writeMod(m_folder.filePath("b.jar.disabled"), "b", {});
        writeMod(m_folder.filePath("c.jar"), "c", {});
        writeMod(m_folder.filePath("d.jar"), "d", {"c"});
        ModFolderModel model(m_folder, nullptr, true, false);
        Choices choices(ResourceQuestions::Choice::Yes);
        model.setQuestions(&choices);
        QVERIFY(resourcesParsed(model));
        // The spy must exist before the change starts, or a signal sent early would not be
        // counted.
        QSignalSpy landed(&model, &ResourceFolderModel::toggleFinished);
        QVERIFY(model.setResourceEnabled(rowsOf(model, {"a", "c"}), EnableAction::TOGGLE));
        QVERIFY(togglesLanded(model));
        // Both halves went in one change, told once.
        QCOMPARE(landed.size(), 1);
        QCOMPARE(choices.asked.size(), 1);
        QCOMPARE(
            choices.asked.first(),
            "Confirm toggle|Toggling these mod(s) will cause changes to other mods.\n1 mod(s) will be enabled\n1 "
            "mod(s) will be disabled\nDo you want to automatically apply these related changes?\nIgnoring them may "
            "break the game.");
        QCOMPARE(states(model), (QStringList{"a:on:1/0", "b:on:0/1", "c:off:0/1", "d:off:1/0"}));
    }

    // A required project of the metadata links only to a mod whose metadata names that project on the same platform.
    void metadataDependenciesMatchProviderAndProject()
    {
        // None of the jars declares a requirement, so a link found below can only come from the
        // metadata.
        writeMod(m_folder.filePath("app.jar"), "app", {});
        writeMod(m_folder.filePath("flamelib.jar"), "flamelib", {});
        writeMod(m_folder.filePath("arinthlib.jar"), "arinthlib", {});
        ModFolderModel model(m_folder, nullptr, false, false);
        QVERIFY(resourcesParsed(model));
        // The project id doubles as the slug, which keeps the records apart by provider and
        // project alone.
        const auto metadata = [](ModPlatform::ResourceProvider provider, const QString& project) {
            Packwiz::V1::Mod record;
            record.slug = project;
            record.provider = provider;
            record.projectId = project;
            return record;
        };
        Packwiz::V1::Mod app = metadata(ModPlatform::ResourceProvider::FLAME, "P-app");
        // The two library mods get the same project id, P-lib, under different providers, so the
        // project id alone can't pick the right one. The optional entry must not raise the count,
        // which stays at 1.
        app.dependencies = {{QString("P-lib"), ModPlatform::DependencyType::REQUIRED, {}},
                            {QString("P-other"), ModPlatform::DependencyType::OPTIONAL, {}}};
        // Mods are matched by id, since the order of the rows is not what decides which record
        // belongs to which jar.
        for (Mod* mod : model.allMods()) {
            if (mod->mod_id() == "app")
                mod->setMetadata(app, nullptr);
            else if (mod->mod_id() == "flamelib")
                mod->setMetadata(metadata(ModPlatform::ResourceProvider::FLAME, "P-lib"), nullptr);
            else
                mod->setMetadata(metadata(ModPlatform::ResourceProvider::MODRINTH, "P-lib"), nullptr);
        }
        // The Modrinth twin comes first in the rows. A reload with nothing to parse rebuilds the graph.
        QVERIFY(resourcesParsed(model));
        // The list names mod ids, not project ids, so P-lib comes back as flamelib.
        QCOMPARE(model.requiresList("app"), QStringList{"flamelib"});
        QCOMPARE(states(model), (QStringList{"app:on:1/0", "arinthlib:on:0/0", "flamelib:on:0/1"}));
    }

    // A mod that leaves the folder leaves the graph with it, also when no parse follows the reload.
    void removedModLeavesTheGraph()
    {
        writeMod(m_folder.filePath("a.jar"), "a", {"b"});
        writeMod(m_folder.filePath("b.jar"), "b", {});
        ModFolderModel model(m_folder, nullptr, true, false);
        QVERIFY(resourcesParsed(model));
        QCOMPARE(model.requiresList("a"), QStringList{"b"});
        // Deleted directly on disk, without telling the model, so only the reload in the next line
        // can find out.
        QVERIFY(QFile::remove(m_folder.filePath("b.jar")));
        QVERIFY(resourcesParsed(model));
        QVERIFY(model.requiresList("a").isEmpty());
        // The jar of a still declares b. The count drops to 0 because the required mod is gone,
        // not because the requirement changed.
        QCOMPARE(states(model), QStringList{"a:on:0/0"});

        // The delete reloads the folder itself.
        QSignalSpy reloaded(&model, &ResourceFolderModel::updateFinished);
        QVERIFY(model.deleteResources(rowsOf(model, {"a"})));
        // Waits up to ten seconds and returns false when no signal comes, so a reload that fails
        // to start ends the test here.
        QVERIFY(reloaded.wait(10000));
        QCOMPARE(model.rowCount(), 0);
    }

    // A mod removed through the folder leaves the graph when its removal lands, before the reload that follows.
    void aModRemovedHereLeavesTheGraphWhenItsRemovalLands()
    {
        writeMod(m_folder.filePath("a.jar"), "a", {"b"});
        writeMod(m_folder.filePath("b.jar"), "b", {});
        // The chain is c to a to b, so taking out b must cut one link and keep the other.
        writeMod(m_folder.filePath("c.jar"), "c", {"a"});
        ModFolderModel model(m_folder, nullptr, true, false);
        QVERIFY(resourcesParsed(model));
        QCOMPARE(states(model), (QStringList{"a:on:1/1", "b:on:0/1", "c:on:1/0"}));
        // Listens for removalFinished, not updateFinished, so that the graph is looked at before
        // the reload can tidy it up.
        QSignalSpy removed(&model, &ResourceFolderModel::removalFinished);
        QVERIFY(model.deleteResources(rowsOf(model, {"b"})));
        QVERIFY(removed.wait(10000));
        QVERIFY(model.requiresList("a").isEmpty());
        // The mod that stays keeps what it needs.
        QCOMPARE(model.requiresList("c"), QStringList{"a"});
        QVERIFY(resourcesParsed(model));
        QCOMPARE(states(model), (QStringList{"a:on:0/1", "c:on:1/0"}));
    }

    // A reload that puts a fresh copy of a changed file into its row releases the old mod: the graph lets go of
    // it at once, not only after the parses that follow.
    void replacedModLeavesTheGraph()
    {
        writeMod(m_folder.filePath("a.jar"), "a", {"b"});
        writeMod(m_folder.filePath("b.jar"), "b", {});
        ModFolderModel model(m_folder, nullptr, true, false);
        // Answering No keeps the later disabling of b.jar from spreading to a, which requires it.
        Choices choices(ResourceQuestions::Choice::No);
        model.setQuestions(&choices);
        QVERIFY(resourcesParsed(model));
        QCOMPARE(model.requiresList("a"), QStringList{"b"});

        writeMod(m_folder.filePath("b.jar"), "b", {});
        QFile rewritten(m_folder.filePath("b.jar"));
        QVERIFY(rewritten.open(QIODevice::ReadWrite));
        // The time is set a minute ahead so that the file counts as changed even when both writes
        // fall into the same clock step. ReadWrite above keeps the content, where WriteOnly alone
        // would empty the jar.
        QVERIFY(rewritten.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        rewritten.close();
        QSignalSpy reloaded(&model, &ResourceFolderModel::updateFinished);
        // Called directly because the state of interest lies between the end of the reload and the
        // end of the parses. The check on pending parse tasks confirms that the test really stands
        // there.
        QVERIFY(model.update());
        QVERIFY(reloaded.wait(10000));
        QVERIFY(model.hasPendingParseTasks());
        // Carries out the deletions that deleteLater has queued. A replaced mod still held by the
        // graph would be a dangling pointer from here on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Compares pointers and doesn't follow them, so it can report a mod that no longer exists
        // without touching its memory. It looks at the mods inside the sets of both maps, not at
        // the keys.
        const auto onlyRows = [&model] {
            const QList<Mod*> rows = model.allMods();
            for (const ModFolderModel::Relation* relation : {&model.requiresMap(), &model.requiredByMap()}) {
                for (const QSet<Mod*>& mods : *relation) {
                    for (Mod* mod : mods) {
                        if (!rows.contains(mod))
                            return false;
                    }
                }
            }
            return true;
        };
        QVERIFY(onlyRows());
        // Searches by file name because the fresh copy of b.jar may not have its parsed id yet.
        // Without a match it returns an invalid index.
        const auto rowOf = [&model](const QString& fileName) {
            for (int row = 0; row < model.rowCount(); ++row) {
                if (model.at(row).fileinfo().fileName() == fileName)
                    return model.index(row, 0);
            }
            return QModelIndex();
        };
        // The toggle starts while the parse is still pending, and the delete below follows without
        // waiting for it, so both changes overlap with the parse.
        QVERIFY(model.setResourceEnabled({rowOf("b.jar")}, EnableAction::DISABLE));
        // The delete reloads the folder itself.
        QSignalSpy settled(&model, &ResourceFolderModel::updateFinished);
        QVERIFY(model.deleteResources({rowOf("a.jar")}));
        // Checked once right after the call and again when all has settled, so links to a mod on
        // its way out would show at either point.
        QVERIFY(onlyRows());
        QVERIFY(settled.wait(10000));
        // Keeps the event loop running while it waits, which lets queued parse results arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!model.hasPendingParseTasks(), 10000);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{"b.jar.disabled"});
        QVERIFY(onlyRows());
    }

    // A toggle renames the file under a parse that has not read it yet: the mod is parsed again under its new
    // name and keeps its details.
    void toggleDuringTheParseKeepsTheDetails_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("disable") << "a.jar" << int(EnableAction::DISABLE) << "a.jar.disabled";
        QTest::newRow("enable") << "a.jar.disabled" << int(EnableAction::ENABLE) << "a.jar";
    }
    void toggleDuringTheParseKeepsTheDetails()
    {
        QFETCH(QString, fileName);
        QFETCH(int, action);
        QFETCH(QString, renamed);
        // The id differs from the file name on purpose: a mod without details takes its id from
        // the file, so "alpha" can only come from a parse.
        writeMod(m_folder.filePath(fileName), "alpha", {"beta"});
        ModFolderModel model(m_folder, nullptr, true, false);
        QSignalSpy loaded(&model, &ResourceFolderModel::updateFinished);
        // Using resourcesParsed here would finish the parse first and leave nothing for the toggle
        // to overtake.
        QVERIFY(model.update());
        QVERIFY(loaded.wait(10000));
        QVERIFY(model.hasPendingParseTasks());
        QVERIFY(model.setResourceEnabled({model.index(0, 0)}, EnableAction(action)));
        QVERIFY(togglesLanded(model));
        QVERIFY(QFileInfo::exists(m_folder.filePath(renamed)));
        QElapsedTimer timer;
        timer.start();
        // Waiting in short steps lets events through, and the limit of ten seconds turns a parse
        // that hangs into a failure below.
        while (model.hasPendingParseTasks() && timer.elapsed() < 10000)
            QTest::qWait(10);
        QVERIFY(!model.hasPendingParseTasks());
        QCOMPARE(model.rowCount(), 1);
        // Taken only after the parses are over, since a reload may put another object into the row
        // and leave an earlier reference stale.
        const auto& mod = static_cast<const Mod&>(model.at(0));
        QVERIFY(mod.isResolved());
        QCOMPARE(mod.mod_id(), "alpha");
        QCOMPARE(mod.dependencies(), QStringList{"beta"});
    }

private:
    // Optional so that init can replace the folder for each run. A QTemporaryDir can't be copied
    // into place.
    std::optional<QTemporaryDir> m_dir;
    // Lies inside m_dir and must be set again whenever that is replaced.
    QDir m_folder;
};

QUILL_TEST(ModFolderModelTest)
#include "ModFolderModelTest.moc"
