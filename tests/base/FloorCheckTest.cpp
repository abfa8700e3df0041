#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <set>

#include "TestFiles.h"
#include "TestRegistry.h"

// Every folder under src/ stands on a floor, and the widget floor on sub-floors; an include may point to a lower
// floor or sub-floor, to its own area, or to a neighbour on the same (sub-)floor along one of the declared
// one-way arrows. Nothing points up, so no folders include each other in a cycle.
namespace {
struct Area
{
    const char* folder;
    int floor;
    int subFloor = 0;
};

// The longest matching folder wins. A folder named "ui" without an entry of its own is widget code.
constexpr Area areas[] = {
    {"platform", 0},
    {"base", 1},
    {"util", 1},
    {"filesystem", 2},
    {"settings", 2},
    {"tasks", 2},
    {"net", 3},
    {"archive", 3},
    {"nbt", 3},
    {"versionfiles", 4},
    {"meta", 4},
    {"java", 4},
    {"accounts", 4},
    {"logs", 4},
    {"sharing", 4},
    {"skins", 4},
    {"worlds", 4},
    {"servers", 4},
    {"translations", 4},
    {"news", 4},
    {"updater", 4},
    {"versionmodel", 5},
    {"instances", 5},
    {"gamefiles", 5},
    {"resources", 5},
    {"modplatform", 5},
    {"minecraft", 6},
    {"launch", 6},
    {"tools", 6},
    {"modpacks", 6},
    {"export", 6},
    {"community/session", 6},
    {"community/pack", 6},
    {"community/site", 6},
    {"app", 7},
    // The widgets stand on sub-floors: the shared pieces, the small helpers, the features, the windows and
    // page lists, the application.
    {"ui/framework", 8, 0},
    {"ui/widgets", 8, 1},
    {"ui/themes", 8, 1},
    {"ui/util", 8, 1},
    {"ui", 8, 2},
    {"ui/accounts", 8, 2},
    // The pages that each make a new instance from one source; the new-instance dialog lists them.
    {"ui/creationpages", 8, 2},
    {"ui/dialogs", 8, 2},
    {"ui/instanceview", 8, 2},
    {"ui/java", 8, 2},
    {"ui/logs", 8, 2},
    {"ui/resourcedownload", 8, 2},
    {"ui/resourcedownload/flame", 8, 2},
    {"ui/resourcedownload/modrinth", 8, 2},
    {"ui/resourcepages", 8, 2},
    {"ui/settings", 8, 2},
    {"ui/skins", 8, 2},
    // The game and Java settings forms, which the launcher's own settings share with the instance window.
    {"ui/instance/settings", 8, 2},
    {"community/site/ui", 8, 2},
    {"community/home", 8, 2},
    {"ui/instance", 8, 3},
    {"ui/mainwindow", 8, 3},
    // The new-instance dialog and its list of creation pages.
    {"ui/newinstance", 8, 3},
    {"app/gui", 8, 4},
    {"app/main.cpp", 8, 4},
    // The companion programs link what they need; nothing includes them.
    {"filelink", 9},
    {"stub", 9},
    // The web engine plugin is loaded at run time; nothing includes it.
    {"community/site/webengine", 9},
};

using Files = QMap<QString, QByteArray>;

struct Arrow
{
    const char* from;
    const char* to;
};

constexpr Arrow neighbours[] = {
    {"settings", "filesystem"},
    {"settings", "tasks"},
    {"tasks", "filesystem"},
    {"net", "archive"},
    {"nbt", "archive"},
    {"meta", "versionfiles"},
    {"java", "versionfiles"},
    {"java", "meta"},
    {"sharing", "logs"},
    {"skins", "accounts"},
    {"gamefiles", "versionmodel"},
    {"minecraft", "launch"},
    {"tools", "launch"},
    {"export", "minecraft"},
    {"community/pack", "community/session"},
    {"modplatform", "versionmodel"},
    {"resources", "modplatform"},
    {"resources", "instances"},
    {"resources", "versionmodel"},
    {"resources", "gamefiles"},
    {"modpacks", "minecraft"},
    {"app/main.cpp", "app/gui"},
    {"ui/themes", "ui/util"},
    {"ui/widgets", "ui/util"},
    {"ui/settings", "ui/accounts"},
    {"ui/settings", "ui/instance/settings"},
    {"ui/instance/settings", "ui/dialogs"},
    {"ui/instance/settings", "ui/java"},
    {"ui/creationpages", "ui/dialogs"},
    {"ui/creationpages", "ui/resourcedownload"},
    {"ui/resourcedownload", "ui/dialogs"},
    {"ui/resourcedownload/flame", "ui/resourcedownload"},
    {"ui/resourcedownload/modrinth", "ui/resourcedownload"},
    {"ui/resourcepages", "ui/dialogs"},
    {"ui/resourcepages", "ui/resourcedownload"},
    {"community/home", "community/site/ui"},
    {"ui/mainwindow", "ui/instance"},
    {"ui/mainwindow", "ui/newinstance"},
    {"ui/instance", "ui/newinstance"},
};

const Area* areaNamed(const char* folder)
{
    for (const Area& area : areas) {
        if (qstrcmp(area.folder, folder) == 0)
            return &area;
    }
    return nullptr;
}

const Area* areaOf(const QString& path)
{
    const Area* best = nullptr;
    for (const Area& area : areas) {
        const QString folder = QString::fromLatin1(area.folder);
        if ((path == folder || path.startsWith(folder + '/')) &&
            (!best || folder.size() > qsizetype(qstrlen(best->folder))))
            best = &area;
    }
    const bool inUiFolder = path.split('/').mid(0, path.count('/')).contains("ui");
    return inUiFolder && best && best->floor < 8 ? areaNamed("ui") : best;
}

bool onOneSubFloor(const Area* a, const Area* b)
{
    return a->floor == b->floor && a->subFloor == b->subFloor;
}

bool below(const Area* to, const Area* from)
{
    return to->floor < from->floor || (to->floor == from->floor && to->subFloor < from->subFloor);
}

QString floorName(const Area* area)
{
    return area->floor == 8 ? QString("%1.%2").arg(area->floor).arg(area->subFloor) : QString::number(area->floor);
}

bool isNeighbour(const Area* from, const Area* to)
{
    for (const Arrow& arrow : neighbours) {
        if (qstrcmp(arrow.from, from->folder) == 0 && qstrcmp(arrow.to, to->folder) == 0)
            return true;
    }
    return false;
}

// The first cycle found in `next`, as "a -> b -> a"; empty when there is none.
QString firstCycle(const std::map<QString, std::set<QString>>& next)
{
    for (const auto& [start, unused] : next) {
        QStringList path{start};
        std::set<QString> seen{start};
        const std::function<bool(const QString&)> walk = [&](const QString& area) {
            const auto found = next.find(area);
            if (found == next.end())
                return false;
            for (const QString& to : found->second) {
                if (to == start) {
                    path << to;
                    return true;
                }
                if (!seen.insert(to).second)
                    continue;
                path << to;
                if (walk(to))
                    return true;
                path.removeLast();
            }
            return false;
        };
        if (walk(start))
            return path.join(" -> ");
    }
    return {};
}

// "file:line: what is wrong" for every include of a source tree that points up or sideways without an arrow,
// for every source file in a folder without a floor, and for a cycle among the widget folders.
QStringList checkFloors(const QString& sourceRoot)
{
    static const QRegularExpression include(R"(^\s*#\s*include\s+"([^"]+)\")");
    QStringList problems;
    std::map<QString, std::set<QString>> widgetIncludes;
    QDirIterator it(sourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(sourceRoot).relativeFilePath(path);
        const Area* from = areaOf(relative);
        // Every widget folder under ui/ names its sub-floor, so a cycle among them cannot hide in one area.
        if (!from || (from == areaNamed("ui") && relative.startsWith("ui/"))) {
            problems << relative + ": the folder has no floor; give it one in the floor table";
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            const QRegularExpressionMatch match = include.match(line);
            if (!match.hasMatch())
                continue;
            const QString target = match.captured(1);
            // Siblings, generated headers and system headers in quotes stay within the file's own area.
            if (!target.contains('/') || !QFileInfo::exists(sourceRoot + '/' + target))
                continue;
            const Area* to = areaOf(target);
            if (!to || to == from)
                continue;
            if (from->floor == 8 && to->floor == 8)
                widgetIncludes[from->folder].insert(to->folder);
            if (below(to, from) || (onOneSubFloor(from, to) && isNeighbour(from, to)))
                continue;
            problems << QString("%1:%2: %3 (floor %4) includes %5 of %6 (floor %7)")
                            .arg(relative)
                            .arg(lineNumber)
                            .arg(QString::fromLatin1(from->folder), floorName(from), target,
                                 QString::fromLatin1(to->folder), floorName(to));
        }
    }
    const QString cycle = firstCycle(widgetIncludes);
    if (!cycle.isEmpty())
        problems << "the widget folders include each other in a cycle: " + cycle;
    problems.sort();
    return problems;
}
}  // namespace

class FloorCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void theLaunchersSourcesKeepTheirFloors()
    {
        const QStringList problems = checkFloors(QStringLiteral(QUILL_SOURCE_DIR "/src"));
        QVERIFY2(problems.isEmpty(), qPrintable("\n" + problems.join('\n')));
    }

    void neighbourArrowsRunOneWayOnOneFloor()
    {
        std::map<QString, std::set<QString>> next;
        for (const Arrow& arrow : neighbours) {
            // An arrow names two entries of the table exactly, or it never matches an include.
            const Area* from = areaNamed(arrow.from);
            const Area* to = areaNamed(arrow.to);
            QVERIFY2(from && to && onOneSubFloor(from, to), arrow.from);
            next[arrow.from].insert(arrow.to);
        }
        const QString cycle = firstCycle(next);
        QVERIFY2(cycle.isEmpty(), qPrintable("the arrows come back: " + cycle));
    }

    void includesThatBreakAFloorAreNamed_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("problems");

        QTest::newRow("a core file includes a widget header")
            << Files{{"net/NetJob.cpp", "#include \"NetJob.h\"\n\n#include \"ui/dialogs/Box.h\"\n"}}
            << QStringList{"net/NetJob.cpp:3: net (floor 3) includes ui/dialogs/Box.h of ui/dialogs (floor 8.2)"};
        QTest::newRow("a folder named ui counts as widget code")
            << Files{{"java/Check.cpp", "#include \"accounts/ui/Box.h\"\n"}}
            << QStringList{"java/Check.cpp:1: java (floor 4) includes accounts/ui/Box.h of ui (floor 8.2)"};
        QTest::newRow("a neighbour without an arrow")
            << Files{{"accounts/Account.cpp", "#include \"logs/Log.h\"\n"}}
            << QStringList{"accounts/Account.cpp:1: accounts (floor 4) includes logs/Log.h of logs (floor 4)"};
        QTest::newRow("an arrow taken backwards")
            << Files{{"archive/Zip.cpp", "#include \"net/Job.h\"\n"}}
            << QStringList{"archive/Zip.cpp:1: archive (floor 3) includes net/Job.h of net (floor 3)"};
        QTest::newRow("a folder without a floor")
            << Files{{"nowhere/Thing.cpp", "#include \"util/Json.h\"\n"}}
            << QStringList{"nowhere/Thing.cpp: the folder has no floor; give it one in the floor table"};
        QTest::newRow("a widget folder without a sub-floor")
            << Files{{"ui/nowhere/Thing.cpp", "#include \"util/Json.h\"\n"}}
            << QStringList{"ui/nowhere/Thing.cpp: the folder has no floor; give it one in the floor table"};
        QTest::newRow("a shared piece reaches up to a feature")
            << Files{{"ui/framework/Page.cpp", "#include \"ui/dialogs/Box.h\"\n"}}
            << QStringList{
                   "ui/framework/Page.cpp:1: ui/framework (floor 8.0) includes ui/dialogs/Box.h of "
                   "ui/dialogs (floor 8.2)"};
        QTest::newRow("two features include each other")
            << Files{{"ui/settings/Page.h", "#pragma once\n"},
                     {"ui/settings/Page.cpp", "#include \"ui/dialogs/Box.h\"\n"},
                     {"ui/dialogs/Box.cpp", "#include \"ui/settings/Page.h\"\n"}}
            << QStringList{"the widget folders include each other in a cycle: ui/dialogs -> ui/settings -> ui/dialogs",
                           "ui/dialogs/Box.cpp:1: ui/dialogs (floor 8.2) includes ui/settings/Page.h of ui/settings "
                           "(floor 8.2)",
                           "ui/settings/Page.cpp:1: ui/settings (floor 8.2) includes ui/dialogs/Box.h of ui/dialogs "
                           "(floor 8.2)"};
        QTest::newRow("down, along an arrow, siblings and generated headers")
            << Files{{"java/Check.cpp",
                      "#include \"Check.h\"\n"
                      "#include \"meta/Index.h\"\n"
                      "#include \"util/Json.h\"\n"
                      "#include \"ui_Generated.h\"\n"}}
            << QStringList();
        QTest::newRow("widgets down the sub-floors and along an arrow")
            << Files{{"ui/mainwindow/Window.cpp",
                      "#include \"ui/newinstance/Dialog.h\"\n"
                      "#include \"ui/dialogs/Box.h\"\n"},
                     {"ui/newinstance/Dialog.h", "#include \"ui/framework/Page.h\"\n"},
                     {"ui/framework/Page.h", "#pragma once\n"}}
            << QStringList();
    }

    void includesThatBreakAFloorAreNamed()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, problems);

        QTemporaryDir root;
        for (const char* header : {"ui/dialogs/Box.h", "accounts/ui/Box.h", "logs/Log.h", "net/Job.h", "meta/Index.h",
                                   "util/Json.h", "java/Check.h", "net/NetJob.h"})
            writeFile(root.filePath(header), "#pragma once\n");
        for (const auto& [file, content] : files.asKeyValueRange())
            writeFile(root.filePath(file), content);

        QCOMPARE(checkFloors(root.path()), problems);
    }
};

QUILL_TEST(FloorCheckTest)
#include "FloorCheckTest.moc"
