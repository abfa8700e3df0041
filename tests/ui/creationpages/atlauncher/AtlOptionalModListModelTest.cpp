/*
 * Drives the check-box model for ATLauncher's optional mods against a loopback HTTP server. Every
 * test gets a new server, settings object and pack version from init(), builds a model from a few
 * hand-made mods, toggles rows through click() and compares the selected names through checked().
 * The share-code tests also serve or inspect requests, and they have to wait for the model's
 * request to end before looking at the selection. The last test goes through the dialog instead,
 * because the dialog is what asks for the code.
 */
#include <QInputDialog>
#include <QPushButton>
#include <QTest>

#include "FixtureSettings.h"
#include "LogCapture.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "settings/INISettingsObject.h"
#include "ui/creationpages/atlauncher/AtlOptionalModDialog.h"
#include "ui/creationpages/atlauncher/AtlOptionalModListModel.h"

using Response = LoopbackHttpServer::Response;
using ATLauncher::VersionMod;

namespace {
// Only the name, the description and the optional flag are set. Group, colour, warning and
// dependencies are left for a test to fill in, so a plain mod triggers none of those rules.
VersionMod atlOptionalMod(const QString& name)
{
    VersionMod mod;
    mod.name = name;
    mod.description = name + " does things";
    mod.optional = true;
    return mod;
}
}  // namespace

// The optional mods of a pack version as check boxes: groups, dependencies, warnings, recommended mods and
// share codes.
class AtlOptionalModListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    // Holds the settings file, so it has to outlive m_settings. It is replaced in the next init(),
    // after cleanup() has dropped the settings.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<INISettingsObject> m_settings;
    std::unique_ptr<QWidget> m_parent;
    // Supplies the colour and warning tables that a mod's colour and warning names are looked up
    // in.
    ATLauncher::PackVersion m_version;

    std::unique_ptr<AtlOptionalModListModel> model(const QList<VersionMod>& mods)
    {
        return std::make_unique<AtlOptionalModListModel>(m_parent.get(), *m_net->context(), m_settings.get(), m_version,
                                                         mods);
    }
    static QStringList checked(const AtlOptionalModListModel& model) { return model.getResult(); }
    // Toggles a row, although it passes Qt::Checked each time: a second click on a checked row
    // unchecks it, as the dependency and warning tests rely on. A failed check in here leaves only
    // this helper, and the calling test runs on.
    static void click(AtlOptionalModListModel& model, int row)
    {
        QVERIFY(model.setData(model.index(row, 0), Qt::Checked, Qt::CheckStateRole));
    }
    // Waits up to ten seconds for the share-code request to end. True says only that it ended, not
    // that the code was accepted.
    bool shareCodeDone(const AtlOptionalModListModel& model)
    {
        return QTest::qWaitFor([&model] { return !model.activeShareCodeRequest(); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        // The server must be listening before its address is written to the settings below. If
        // this fails, Qt Test skips the test function.
        QVERIFY(m_net->start());
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = fixtureSettings(m_dir->filePath("launcher.cfg"));
        // The setting has to be registered before it can be given a value. With the base ending in
        // /v1/, share codes are requested under /v1/share-codes/.
        ATLauncher::apiUrlOverride.registerOn(*m_settings);
        ATLauncher::apiUrlOverride.set(*m_settings, m_net->server()->url("/v1/").toString());
        m_parent = std::make_unique<QWidget>();
        m_version = ATLauncher::PackVersion();
        m_version.colours.insert("red", "ff0000");
        m_version.warnings.insert("heavy", "This mod is heavy.");
    }
    void cleanup()
    {
        // The parent widget and the settings go before the network fixture, the reverse of the
        // order in which init() made them.
        m_parent.reset();
        m_settings.reset();
        m_net.reset();
    }

    void groupsAllowOneMod()
    {
        VersionMod a = atlOptionalMod("A");
        VersionMod b = atlOptionalMod("B");
        VersionMod c = atlOptionalMod("C");
        VersionMod d = atlOptionalMod("D");
        // A and B compete in one group while C and D have none. A starts selected, so picking B
        // has something to replace.
        a.group = b.group = "shaders";
        a.selected = true;
        auto mods = model({a, b, c, d});
        QCOMPARE(checked(*mods), QStringList{"A"});
        click(*mods, 1);
        QCOMPARE(checked(*mods), QStringList{"B"});
        // Mods without a group never exclude each other.
        click(*mods, 2);
        click(*mods, 3);
        QCOMPARE(checked(*mods), (QStringList{"B", "C", "D"}));
    }

    void dependenciesFollow()
    {
        VersionMod a = atlOptionalMod("A");
        VersionMod c = atlOptionalMod("C");
        VersionMod hidden = atlOptionalMod("Hidden");
        VersionMod shown = atlOptionalMod("Shown");
        hidden.effectivelyHidden = true;
        a.depends = {"Hidden", "Shown", "NotOffered"};
        c.depends = {"Hidden"};
        LogCapture log;
        // The rows are A 0, C 1, Hidden 2 and Shown 3. Both A and C need Hidden, but only A needs
        // Shown.
        auto mods = model({a, c, hidden, shown});
        // Picking A brings in both dependencies that have a row. NotOffered matches no mod in the
        // list, which costs a warning in the log but does not stop A from being picked.
        click(*mods, 0);
        QCOMPARE(checked(*mods), (QStringList{"A", "Hidden", "Shown"}));
        QVERIFY(log.contains("NotOffered", QtWarningMsg));
        // A hidden dependency goes with the last mod that needs it; a visible one stays.
        click(*mods, 1);
        // C was picked first, so Hidden still has a user once A is dropped here and stays
        // selected.
        click(*mods, 0);
        QCOMPARE(checked(*mods), (QStringList{"C", "Hidden", "Shown"}));
        // C was the last mod needing Hidden, so both go. Shown stays although nothing needs it
        // now, because the user can see and uncheck it.
        click(*mods, 1);
        QCOMPARE(checked(*mods), QStringList{"Shown"});
        // Dropping a dependency drops the mods that need it.
        click(*mods, 0);
        // The click before picked A again and Hidden with it. Unchecking Shown now drops A, and
        // without A nothing needs Hidden, so the selection ends up empty.
        click(*mods, 3);
        QCOMPARE(checked(*mods), QStringList());
    }

    void selectedModsStartWithTheirDependencies()
    {
        VersionMod a = atlOptionalMod("A");
        VersionMod b = atlOptionalMod("B");
        VersionMod c = atlOptionalMod("C");
        a.selected = true;
        a.depends = {"C"};
        // C is reset when its own turn comes, after A selected it.
        auto later = model({a, b, c});
        QCOMPARE(checked(*later), QStringList{"A"});
        // With C in the first row its reset comes before A selects it, so the dependency survives.
        auto earlier = model({c, a, b});
        QCOMPARE(checked(*earlier), (QStringList{"C", "A"}));
    }

    void warningsAreConfirmed_data()
    {
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("yes") << "heavy" << int(QMessageBox::Yes) << true << true;
        QTest::newRow("no") << "heavy" << int(QMessageBox::No) << true << false;
        // The version's warning table has no text for this name, so no question is shown and the
        // mod is enabled. The answer No in this row is never used.
        QTest::newRow("no table entry") << "unknown" << int(QMessageBox::No) << false << true;
    }
    void warningsAreConfirmed()
    {
        QFETCH(QString, warning);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, enabled);
        VersionMod a = atlOptionalMod("A");
        a.warning = warning;
        auto mods = model({a});
        // Has to be in place before the click, because the question is asked and answered while
        // setData() is still running.
        MessageBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
        click(*mods, 0);
        QCOMPARE(answerer.texts(), asked ? QStringList{"This mod is heavy.<br><br>Are you sure that you want to "
                                                       "enable this mod?"}
                                         : QStringList());
        QCOMPARE(mods->data(mods->index(0, 0), Qt::CheckStateRole).toInt(), int(enabled ? Qt::Checked : Qt::Unchecked));
        // Disabling never asks.
        if (enabled) {
            // The second click unchecks the row. The number of questions must stay at one, or at
            // zero where none was asked.
            click(*mods, 0);
            QCOMPARE(answerer.texts().size(), asked ? 1 : 0);
            QCOMPARE(checked(*mods), QStringList());
        }
    }

    void recommendedAndClearIgnoreTheRules()
    {
        VersionMod a = atlOptionalMod("A");
        VersionMod b = atlOptionalMod("B");
        VersionMod c = atlOptionalMod("C");
        // A and B exclude each other when clicked and A needs C, yet selecting the recommended
        // mods checks both A and B and leaves C out.
        a.group = b.group = "g";
        a.recommended = b.recommended = true;
        a.depends = {"C"};
        auto mods = model({a, b, c});
        mods->selectRecommended();
        QCOMPARE(checked(*mods), (QStringList{"A", "B"}));
        mods->clearAll();
        QCOMPARE(checked(*mods), QStringList());
    }

    void resultIsInRowOrder()
    {
        auto mods = model({atlOptionalMod("A"), atlOptionalMod("B"), atlOptionalMod("C")});
        // The last row is picked before the first, so a result in click order would read C, A.
        click(*mods, 2);
        click(*mods, 0);
        QCOMPARE(checked(*mods), (QStringList{"A", "C"}));
    }

    void rowsShowTheModAndItsColour()
    {
        VersionMod a = atlOptionalMod("A");
        a.colour = "red";
        VersionMod b = atlOptionalMod("B");
        b.colour = "missing";
        auto mods = model({a, b});
        QCOMPARE(mods->columnCount(), 3);
        QCOMPARE(mods->data(mods->index(0, 1), Qt::DisplayRole).toString(), QString("A"));
        QCOMPARE(mods->data(mods->index(0, 2), Qt::ToolTipRole).toString(), QString("A does things"));
        // The table stores the colour as ff0000 without a leading hash sign, and the model has to
        // turn that into a colour for each of the three columns.
        for (int column = 0; column < 3; ++column)
            QCOMPARE(mods->data(mods->index(0, column), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        // A colour name without a table entry gives an invalid value, which lets the view use its
        // normal text colour.
        QVERIFY(!mods->data(mods->index(1, 1), Qt::ForegroundRole).isValid());
        // Only the first column carries the check box. The name and description columns are plain
        // text.
        QVERIFY(mods->flags(mods->index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
        QVERIFY(!mods->flags(mods->index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
        QCOMPARE(mods->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Description"));
    }

    void shareCodesReplaceTheSelection()
    {
        // The answer selects B, names Other, which the model does not have, and lists C as not
        // selected. Only B may be checked afterwards, so the preselected A must be cleared and
        // Other passed over.
        m_net->server()->route(
            "GET", "/v1/share-codes/ABC",
            Response::ok(
                R"({"error":false,"code":200,"data":{"pack":"P","version":"1","mods":{"optional":[)"
                R"({"name":"B","selected":true},{"name":"Other","selected":true},{"name":"C","selected":false}]}}})"));
        VersionMod a = atlOptionalMod("A");
        a.selected = true;
        auto mods = model({a, atlOptionalMod("B"), atlOptionalMod("C")});
        mods->useShareCode("ABC");
        // useShareCode() returns while the request is still under way, so the selection can be
        // compared only after this wait.
        QVERIFY(shareCodeDone(*mods));
        QCOMPARE(m_net->server()->requestCount("/v1/share-codes/ABC"), 1);
        QCOMPARE(checked(*mods), QStringList{"B"});
    }

    void refusedShareCodesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("logged");
        // All three answers arrive with HTTP status 200, so the refusal has to come from the body:
        // an error flag, text that is not JSON, or an answer without its data part.
        QTest::newRow("an error") << QByteArray(R"({"error":true,"code":404,"message":"No such code"})")
                                  << "No such code";
        QTest::newRow("not JSON") << QByteArray("<html>") << "Error while parsing JSON response from ATL at";
        QTest::newRow("no data") << QByteArray(R"({"error":false,"code":200})")
                                 << "Error while reading response from ATLauncher:";
    }
    void refusedShareCodesChangeNothing()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, logged);
        m_net->server()->route("GET", "/v1/share-codes/X", Response::ok(answer));
        VersionMod a = atlOptionalMod("A");
        a.selected = true;
        auto mods = model({a, atlOptionalMod("B")});
        // Capturing starts before the request so that the warning written on its arrival is
        // caught.
        LogCapture log;
        mods->useShareCode("X");
        QVERIFY(shareCodeDone(*mods));
        // A was selected at the start and must still be: a refused code may not clear the old
        // selection first.
        QCOMPARE(checked(*mods), QStringList{"A"});
        QVERIFY(log.contains(logged, QtWarningMsg));
    }

    void aShareCodeIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("path");
        // The slash is encoded as %2F, so the code cannot climb out of the share-codes path.
        QTest::newRow("a parent step") << "../x"
                                       << "/v1/share-codes/..%2Fx";
        // An unencoded question mark would begin a query and a hash sign a fragment, cutting the
        // code short. Encoded, all of it reaches the server as path.
        QTest::newRow("a query") << "a?b=c#d"
                                 << "/v1/share-codes/a%3Fb%3Dc%23d";
        // Three dots are an ordinary name in a URL path, unlike one or two, so they are sent
        // unchanged.
        QTest::newRow("three dots") << "..."
                                    << "/v1/share-codes/...";
    }
    void aShareCodeIsOnePathSegment()
    {
        QFETCH(QString, code);
        QFETCH(QString, path);
        auto mods = model({atlOptionalMod("A")});
        mods->useShareCode(code);
        QVERIFY(shareCodeDone(*mods));
        // Nothing is routed for these paths, since only the recorded request matters. The check
        // guards last(), which must not be called on an empty list.
        QVERIFY(!m_net->server()->requests().isEmpty());
        QCOMPARE(m_net->server()->requests().last().path, path);
    }

    void dotSegmentsAreNotSent()
    {
        auto mods = model({atlOptionalMod("A")});
        // URL handling resolves a segment of one or two dots away even when the dots are encoded,
        // so these codes cannot be sent as a segment and must not start a request at all.
        for (const QString& code : {QString("."), QString("..")}) {
            mods->useShareCode(code);
            QVERIFY(!mods->activeShareCodeRequest());
        }
        // Gives a request that was started anyway time to reach the server before the count is
        // read.
        QTest::qWait(100);
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    void anEmptyShareCodeIsRefused()
    {
        AtlOptionalModDialog dialog(nullptr, *m_net->context(), m_settings.get(), m_version, {atlOptionalMod("A")});
        // The code input first, then the refusal.
        QTimer::singleShot(50, [] {
            if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
                input->accept();
        });
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        dialog.useShareCode();
        QCOMPARE(answerer.texts(), QStringList{"No share code specified!"});
        QCOMPARE(m_net->server()->requests().size(), 0);
    }
};

QUILL_TEST(AtlOptionalModListModelTest)
#include "AtlOptionalModListModelTest.moc"
