/*
 * Runs a table of launcher flows over several rounds, collects the longest event-loop stall of
 * each run and prints a table of worst and median figures against two goals. main sets the
 * environment first, because QApplication and the flows read it, and then hands over to QTest,
 * which calls the single test slot. That slot takes its rows from allFlows, runs them in table
 * order on a new Phase per turn and stores the results in the rows themselves. The closing table
 * is computed from those rows alone. A flow that does not complete is counted and logged, and the
 * run goes on with the next one.
 */
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "StallCacheFlows.h"
#include "StallCatFlows.h"
#include "StallComponentFlows.h"
#include "StallFieldFlows.h"
#include "StallFlows.h"
#include "StallFolderFlows.h"
#include "StallGameLogFlows.h"
#include "StallLauncherLogFlows.h"
#include "StallLogCopyFlows.h"
#include "StallLogFindFlows.h"
#include "StallLogFlows.h"
#include "StallManifestFlows.h"
#include "StallPackFlows.h"
#include "StallPageFlows.h"
#include "StallPaintFlows.h"
#include "StallUpdateFlows.h"
#include "StallVersionFlows.h"
#include "app/PoolThreadsAhead.h"
#include "platform/LocalTimeZone.h"
#include "platform/WorkPool.h"
#include "support/Median.h"
#include "support/StallTrace.h"
#include "support/SyncingWriter.h"

// Defines the category that StallDriving.h declares and the flow headers log through. The default
// rules set in main switch on its warnings alone, so an info or debug line sent here stays silent
// unless QT_LOGGING_RULES is given.
Q_LOGGING_CATEGORY(stallBench, "bench.stall")

using namespace StallBench;

namespace {
// Both goals are inclusive: a quiet stall of 16 ms meets this one and 17 ms does not.
constexpr qint64 g_quietGoalMs = 16;
constexpr qint64 g_busyGoalMs = 50;

// One line of the table, holding both the flow to run and what its runs gave. allFlows fills rows
// by position, so name, run and judged have to stay the first three members in this order.
struct FlowRow
{
    // Printed in the table and also matched by QUILL_STALL_FLOWS, so renaming a row changes which
    // patterns pick it.
    QString name;
    Flow run;
    // False for the baseline, which has no goal.
    bool judged = true;
    // One entry per completed run, in ms. A run that did not complete adds nothing, so the two
    // lists can be shorter than the number of rounds and can differ in length.
    QList<qint64> quiet{};
    QList<qint64> busy{};
    int failures = 0;
    // Sum over quiet and busy runs, incomplete ones included.
    qint64 wallMs = 0;
};

// Builds the rows in the order they run and print. Rows named "the same ..." refer to the row
// above them, so they have to move together.
QList<FlowRow> allFlows()
{
    // Makes a generator of setting values that differ with i: number(900) gives 900, 901, 902 for
    // i = 0, 1, 2.
    const auto number = [](int base) { return [base](int i) { return QVariant(base + i); }; };
    // The text counterpart: text("-Xss%1M") gives "-Xss3M" for i = 3. The pattern is captured by
    // value because the generator outlives this call.
    const auto text = [](const QString& pattern) { return [pattern](int i) { return QVariant(pattern.arg(i)); }; };
    return {
        {"idle event loop (baseline)", idle, false},
        {"settings: Launcher page", globalPage("ConsoleMaxLines", number(10000))},
        {"settings: Minecraft page", globalPage("MinecraftWinWidth", number(900))},
        {"settings: Java page", globalPage("JvmArgs", text("-Xss%1M"))},
        {"settings: Proxy page", globalPage("ProxyPort", number(18080))},
        {"settings: APIs page", globalPage("PastebinType", number(0))},
        {"settings: External tools page", globalPage("JsonEditor", text("editor%1"))},
        {"settings: Appearance page", globalPage("ConsoleFontSize", number(20))},
        {"instance settings: Java page", instancePage("OverrideJavaArgs", "JvmArgs", text("-Xss%1M"))},
        {"instance settings: Minecraft page", instancePage("OverrideWindow", "MinecraftWinWidth", number(900))},
        {"instance settings: Notes page", instancePage(QString(), "notes", text("note%1"))},
        {"component list: 20 edits + save", editComponents},
        {"create 5 instances (1000 kept)", createInstances},
        {"install + remove 20 mods", installAndRemoveMods},
        {"add 200 mods by drop", dropManyMods},
        {"download 20 mods with metadata from the download dialog", downloadModsWithMetadata},
        {"change accounts 10 times", changeAccounts},
        {"customize + revert 5 components", customizeComponents},
        {"add 5 jar mods of 4 MiB + import 5 components", addJarModsAndImportComponents},
        {"create 5 desktop shortcuts", createShortcuts},
        {"the first sign-in's key, 5 times", sealTheFirstSecrets},
        {"install Modrinth pack", installs("Modrinth Bench", g_packFiles, installModrinth)},
        {"install CurseForge pack (+ world)", installs("CurseForge Bench", g_packFiles, installCurseForge)},
        {"install ATLauncher pack", installs("ATL", g_packFiles, installAtl)},
        {"install FTB pack", installs("FTB", g_packFiles, installFtb)},
        {"install an ATLauncher pack of 400 mods up to its downloads", installLargeAtlUpToDownloads},
        {"install legacy FTB pack", installs("Legacy FTB", g_packFiles, installLegacyFtb)},
        {"install Technic pack", installs("Technic", 4, installTechnic)},
        {"import an instance with 300 settings", importInstanceWithManySettings},
        {"update CurseForge pack", installs("cfold", g_packFiles, updateCurseForge)},
        {"update Modrinth pack", installs("mrold", g_packFiles, updateModrinth)},
        {"rename + copy a world", renameAndCopyWorlds},
        {"show + refresh 200 worlds", showAndRefreshWorlds},
        {"close an instance showing 200 worlds + 3 folders", closeAnInstanceWithItsLists},
        {"delete all of 2000 logs", deleteAllLogs},
        {"delete 500 screenshots", deleteScreenshots},
        {"select all 500 screenshots", selectAllScreenshots},
        {"rename a screenshot in a folder of 500", renameScreenshot},
        {"open + close Export modpack on 500 mods (3 times)", openAndCloseExportPack},
        {"open + close Export instance on 500 mods (3 times)", openAndCloseExportInstance},
        {"load 300 skins + add 5", loadAndAddSkins},
        {"edit servers", editServers},
        {"show a 1 MB server list + its change", showLargeServerList},
        {"save while the game rewrote a 1 MB servers.dat", saveOverRewrittenServerList},
        {"paint 25 pack rows with 256-pixel logos", paintPackLogos},
        {"pick 6 packs while each one's 4 MB version list is read", switchPackWhileItsVersionsAreRead},
        {"blocked mods: 5000 downloads + 5 arriving", watchBlockedModsDownloads},
        {"disable + enable 1000 mods", disableAndEnableThousandMods},
        {"check for updates over 300 mods with 300 updates", checkForUpdatesOverManyMods},
        {"download one file of 25 MiB", downloadLargeFile},
        {"open a log page over a 50,000-line log", openLogPageOverLongLog},
        {"copy a 50,000-line log", copyLongLog},
        {"upload a 50,000-line log", uploadLongLog},
        {"search a 100,000-line console for a word it lacks, 5 times", findMissingWordInLongLog},
        {"stream 5,000 lines in bursts", streamLogBursts},
        {"a modded start printing 10,000 lines in bursts of 600", moddedStartLogBursts},
        {"the same through its process, closing after launch", moddedStartThroughItsProcess},
        {"log 2,000 warnings on the main thread (standard error to a file)",
         [](Phase& phase) { return logWarningsOnTheMainThread(phase, false); }},
        {"the same with standard error to a pipe read slowly",
         [](Phase& phase) { return logWarningsOnTheMainThread(phase, true); }},
        {"save a download cache of 20,000 entries", saveLargeDownloadCache},
        {"repaint a window while 400 files hash", [](Phase& phase) { return paintWhileHashing(phase, false); }},
        {"the same with the hashing on Qt's pool (baseline)",
         [](Phase& phase) { return paintWhileHashing(phase, true); }, false},
        {"switch language", switchLanguage},
        {"type a 40-character Java path", typeJavaPath},
        {"switch the icon theme", switchIconTheme},
        {"resize a window with a 4096-px cat through 30 sizes", resizeWindowWithLargeCat},
        {"change the instances folder over 1,000 instances", changeInstancesFolder},
        {"open and close Add file's dialog 5 times", openAndCloseAddFileDialog},
        {"close the launcher", closeLauncher},
    };
}

// The list must not be empty, since max_element would then return the end iterator, which cannot
// be dereferenced. Callers check isEmpty first.
qint64 worstOf(const QList<qint64>& stalls)
{
    return *std::max_element(stalls.cbegin(), stalls.cend());
}

// A player meets the worst round as often as any other: the goal holds in every one.
bool meets(const QList<qint64>& stalls, qint64 goal)
{
    return worstOf(stalls) <= goal;
}

// "worst (median) met", without the verdict for a row that has no goal.
QString verdict(const QList<qint64>& stalls, qint64 goal, bool judged)
{
    // No completed run means no figure: the cell shows a dash, and the empty list never reaches
    // worstOf.
    if (stalls.isEmpty())
        return "     -";
    // For stalls of 3, 4 and 21 ms against a goal of 16, the worst is 21 and the median 4, and the
    // verdict is "NOT MET" although two of the three rounds were within the goal.
    return QString("%1 (median %2) %3")
        .arg(worstOf(stalls), 5)
        .arg(medianOf(stalls), 4, 'f', 0)
        .arg(!judged               ? ""
             : meets(stalls, goal) ? "met"
                                   : "NOT MET");
}

// The first three fields of the file are the 1, 5 and 15 minute averages. Where /proc/loadavg
// cannot be read, the result is an empty string.
QString loadAverage()
{
    return QString::fromLatin1(fileText("/proc/loadavg")).section(' ', 0, 2);
}
}  // namespace

// The longest event-loop stall of each flow a player uses, driven through the launcher's own classes on the
// main thread: once on a quiet disk and once while another program syncs the same disk (a dd conv=fsync loop
// beside the data folder). Goals: no stall over 16 ms quiet, none over 50 ms busy, in any round.
// QUILL_STALL_ROUNDS sets the rounds (default 5); each figure is the worst of the rounds' longest stalls, which
// the goal is judged on, with their median beside it.
// QUILL_STALL_FLOWS picks flows by a pattern of their names. The figures are not checked: a benchmark, not a test.
class GuiStallBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // All rounds of all flows run inside this one test function, so QTest's function timeout
    // covers them together.
    void longestStallOfEachFlow()
    {
        // Without dd the busy turns are skipped, the busy column reads "no dd" and only quiet
        // goals are counted.
        const bool haveDd = !QStandardPaths::findExecutable("dd").isEmpty();
        // A value that is not a number reads as 0 and is raised to 1, so a mistyped setting gives
        // one round, not the default five.
        const int rounds = std::max(1, qEnvironmentVariableIsSet("QUILL_STALL_ROUNDS")
                                           ? qEnvironmentVariableIntValue("QUILL_STALL_ROUNDS")
                                           : 5);
        // Declared outside the loop so that the same hosts serve every Phase and outlive each of
        // them.
        PackHosts hosts;
        QVERIFY(hosts.start());
        // The writer's file lies beside the data folders, on the same file system.
        BackgroundWriter writer(QDir::tempPath() + "/quill-stall-bench-busy.bin");
        QList<FlowRow> flows = allFlows();
        // The pattern may match anywhere in a name and is case-sensitive. Names hold characters
        // special to regular expressions: "install + remove" finds nothing, "install \+ remove"
        // finds its row. A pattern that does not compile matches no name and leaves the table
        // empty.
        if (const QString only = qEnvironmentVariable("QUILL_STALL_FLOWS"); !only.isEmpty())
            flows.removeIf([pattern = QRegularExpression(only)](const FlowRow& flow) {
                return !pattern.match(flow.name).hasMatch();
            });
        // Taken before the first round, so that the printed pair shows whether other work on the
        // machine grew during the run.
        const QString loadBefore = loadAverage();
        for (int round = 0; round < rounds; ++round) {
            // The quiet and the busy phase each go first in every other round.
            for (int turn = 0; turn < 2; ++turn) {
                // Round 0 gives quiet then busy, round 1 busy then quiet, so a drift over time
                // does not always fall on the same side.
                const bool busy = (turn + round) % 2 == 1;
                if (busy && !haveDd)
                    continue;
                // Each turn starts on its own Phase, but the flows within a turn share it and run
                // one after another.
                Phase phase(hosts);
                QVERIFY(phase.isValid());
                if (busy) {
                    writer.start();
                    // Gives the writer time to get going, so that the first flow of the turn also
                    // meets a busy disk.
                    QTest::qWait(300);
                }
                // By reference, since the results are written back into the rows.
                for (FlowRow& flow : flows) {
                    QElapsedTimer wall;
                    wall.start();
                    StallTrace::tellFlow(flow.name, busy);
                    // The flow decides itself which part of its work is metered. The wall clock
                    // around it also covers setup and cleanup, so a run of 800 ms may return a
                    // stall of 12.
                    const FlowResult stall = flow.run(phase);
                    flow.wallMs += wall.elapsed();
                    // Tests whether there is a result, not its value: a stall of 0 ms counts as a
                    // completed run.
                    if (!stall) {
                        ++flow.failures;
                        qCWarning(stallBench).noquote()
                            << flow.name << "did not complete" << (busy ? "(busy)" : "(quiet)");
                        continue;
                    }
                    (busy ? flow.busy : flow.quiet).append(*stall);
                }
                // Also reached after a quiet turn, where the writer was not started. It comes
                // before the Phase goes out of scope, so the Phase is torn down without the extra
                // writes.
                writer.stop();
            }
        }
        // The same temporary folder that holds the writer's file. On Unix it follows TMPDIR, which
        // therefore chooses the disk the writer loads.
        const QStorageInfo disk(QDir::tempPath());
        std::printf(
            "\nLongest event-loop stall per flow, ms: worst of %d rounds (median); goals in every round: quiet <= "
            "%lld, "
            "busy <= %lld (busy: dd conv=fsync loop on %s, %s)\nload average %s before, %s after\n\n",
            rounds, g_quietGoalMs, g_busyGoalMs, qPrintable(disk.rootPath()), qPrintable(disk.device()),
            qPrintable(loadBefore), qPrintable(loadAverage()));
        std::printf("%-56s %-30s %-30s %s\n", "flow", "quiet disk", "busy disk", "time, all runs");
        int met = 0;
        int goals = 0;
        for (const FlowRow& flow : std::as_const(flows)) {
            // The widths pad but do not cut, so a name longer than 56 characters pushes its
            // columns to the right. The qPrintable pointers refer to temporaries that live until
            // the end of this statement, so they cannot be taken out into variables.
            std::printf("%-56s %-30s %-30s %6lld ms%s\n", qPrintable(flow.name),
                        qPrintable(verdict(flow.quiet, g_quietGoalMs, flow.judged)),
                        qPrintable(haveDd ? verdict(flow.busy, g_busyGoalMs, flow.judged) : QString("no dd")),
                        flow.wallMs,
                        flow.failures ? qPrintable(QString(" (%1 runs did not complete)").arg(flow.failures)) : "");
            // A judged row with results on both sides adds two goals. Baselines add none, nor does
            // a side without a completed run, so the total shrinks when flows fail.
            for (const auto& [stalls, goal] :
                 {std::pair{flow.quiet, g_quietGoalMs}, std::pair{flow.busy, g_busyGoalMs}})
                if (flow.judged && !stalls.isEmpty()) {
                    ++goals;
                    met += meets(stalls, goal) ? 1 : 0;
                }
        }
        std::printf("\n%d of %d goals met\n", met, goals);
        std::fflush(stdout);
    }
};

int main(int argc, char** argv)
{
    // As the launcher's start does.
    Platform::pinLocalTimeZone();
    PoolThreadsAhead::makeAllForWindows();
    // As the launcher does once its window is up.
    Platform::lowerWorkFromNowOn();
    // Lets the bench run without a display while a platform chosen by the caller still wins.
    // QApplication loads its platform plugin as it is constructed, so this has to come before it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removed mods go to the trash: the bench's own, not the user's.
    QTemporaryDir home;
    // Set without looking at the caller's values, unlike the variables further down. The folder is
    // declared before the application object and so is removed after it.
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    // A desktop session's runtime folder is in memory; the settings' scratch copies go there, not to the disk.
    const QTemporaryDir runtime(QStringLiteral("/dev/shm/quill-stall-XXXXXX"));
    // A runtime folder the caller already has is kept. QTemporaryDir creates its folder for the
    // owner only, which QStandardPaths expects of a runtime folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // 1,800,000 ms is 30 minutes for the single test function. QTest's default of five would abort
    // a long run before its table is printed.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    // The flows' own logging would bury the figures.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*=false;bench.stall.warning=true");
    QApplication app(argc, argv);
    // Comes before qExec because the test slot names each flow to StallTrace just ahead of running
    // it.
    StallTrace::installFromEnvironment();
    GuiStallBench bench;
    // A missed goal or an incomplete flow leaves the exit code alone; a failed QVERIFY makes it
    // nonzero.
    return QTest::qExec(&bench, argc, argv);
}

#include "GuiStallBench.moc"
