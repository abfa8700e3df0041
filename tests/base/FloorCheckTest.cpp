#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <set>

#include "TestFiles.h"
#include "TestRegistry.h"

// Every folder under src/ stands on a floor; an include may point to a lower floor, to its own area, or to a
// neighbour on the same floor along one of the declared one-way arrows. Nothing points up.
namespace {
struct Area
{
    const char* folder;
    int floor;
};

// The longest matching folder wins. Any folder named "ui" is widget code and belongs to the top floor.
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
    {"ui", 8},
    // The main window builds the community layer, so it stands apart from the other widget folders.
    {"ui/mainwindow", 8},
    {"app/gui", 8},
    {"app/main.cpp", 8},
    {"community/home", 8},
    // The companion programs link what they need; nothing includes them.
    {"filelink", 9},
    {"stub", 9},
    // The web engine plugin is loaded at run time; nothing includes it.
    {"community/site/webengine", 9},
};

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
    {"app/gui", "ui"},
    {"app/main.cpp", "ui"},
    {"app/main.cpp", "app/gui"},
    {"community/home", "ui"},
    {"ui/mainwindow", "ui"},
    {"ui/mainwindow", "community/home"},
    {"app/gui", "ui/mainwindow"},
    {"community/pack", "community/session"},
    {"modplatform", "versionmodel"},
    {"resources", "modplatform"},
    {"resources", "instances"},
    {"resources", "versionmodel"},
    {"resources", "gamefiles"},
    {"modpacks", "minecraft"},
};

const Area* areaOf(const QString& path)
{
    const bool inUiFolder = path.split('/').mid(0, path.count('/')).contains("ui");
    // Folders under ui/ with an entry of their own keep it; every other widget folder is "ui".
    bool ownEntry = false;
    for (const Area& area : areas) {
        const QString folder = QString::fromLatin1(area.folder);
        ownEntry = ownEntry || (folder.startsWith("ui/") && path.startsWith(folder + '/'));
    }
    const QString key = inUiFolder && !ownEntry ? QStringLiteral("ui") : path;
    const Area* best = nullptr;
    for (const Area& area : areas) {
        const QString folder = QString::fromLatin1(area.folder);
        if ((key == folder || key.startsWith(folder + '/')) &&
            (!best || folder.size() > qsizetype(qstrlen(best->folder))))
            best = &area;
    }
    return best;
}

bool isNeighbour(const Area* from, const Area* to)
{
    for (const Arrow& arrow : neighbours) {
        if (qstrcmp(arrow.from, from->folder) == 0 && qstrcmp(arrow.to, to->folder) == 0)
            return true;
    }
    return false;
}

// "file:line: what is wrong" for every include of a source tree that points up or sideways without an arrow,
// and for every source file in a folder without a floor.
QStringList checkFloors(const QString& sourceRoot)
{
    static const QRegularExpression include(R"(^\s*#\s*include\s+"([^"]+)\")");
    QStringList problems;
    QDirIterator it(sourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(sourceRoot).relativeFilePath(path);
        const Area* from = areaOf(relative);
        if (!from) {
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
            if (!to || to == from || to->floor < from->floor || (to->floor == from->floor && isNeighbour(from, to)))
                continue;
            problems << QString("%1:%2: %3 (floor %4) includes %5 of %6 (floor %7)")
                            .arg(relative)
                            .arg(lineNumber)
                            .arg(from->folder)
                            .arg(from->floor)
                            .arg(target, to->folder)
                            .arg(to->floor);
        }
    }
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
            const Area* from = areaOf(arrow.from);
            const Area* to = areaOf(arrow.to);
            QVERIFY2(from && to && from->floor == to->floor, arrow.from);
            next[arrow.from].insert(arrow.to);
        }
        // Depth-first search from each area; reaching the start again is a cycle.
        for (const auto& [start, unused] : next) {
            std::set<QString> seen;
            QStringList stack{start};
            while (!stack.isEmpty()) {
                const QString area = stack.takeLast();
                for (const QString& to : next[area]) {
                    QVERIFY2(to != start, qPrintable("the arrows from " + start + " come back to it"));
                    if (seen.insert(to).second)
                        stack << to;
                }
            }
        }
    }

    void includesThatBreakAFloorAreNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem");

        QTest::newRow("a core file includes a widget header")
            << "net/NetJob.cpp" << QByteArray("#include \"NetJob.h\"\n\n#include \"ui/dialogs/Box.h\"\n")
            << "net/NetJob.cpp:3: net (floor 3) includes ui/dialogs/Box.h of ui (floor 8)";
        QTest::newRow("a folder named ui counts as widget code")
            << "java/Check.cpp" << QByteArray("#include \"accounts/ui/Box.h\"\n")
            << "java/Check.cpp:1: java (floor 4) includes accounts/ui/Box.h of ui (floor 8)";
        QTest::newRow("a neighbour without an arrow")
            << "accounts/Account.cpp" << QByteArray("#include \"logs/Log.h\"\n")
            << "accounts/Account.cpp:1: accounts (floor 4) includes logs/Log.h of logs (floor 4)";
        QTest::newRow("an arrow taken backwards")
            << "archive/Zip.cpp" << QByteArray("#include \"net/Job.h\"\n")
            << "archive/Zip.cpp:1: archive (floor 3) includes net/Job.h of net (floor 3)";
        QTest::newRow("a folder without a floor")
            << "nowhere/Thing.cpp" << QByteArray("#include \"util/Json.h\"\n")
            << "nowhere/Thing.cpp: the folder has no floor; give it one in the floor table";
        QTest::newRow("down, along an arrow, siblings and generated headers") << "java/Check.cpp"
                                                                              << QByteArray(
                                                                                     "#include \"Check.h\"\n"
                                                                                     "#include \"meta/Index.h\"\n"
                                                                                     "#include \"util/Json.h\"\n"
                                                                                     "#include \"ui_Generated.h\"\n")
                                                                              << QString();
    }

    void includesThatBreakAFloorAreNamed()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);

        QTemporaryDir root;
        for (const char* header : {"ui/dialogs/Box.h", "accounts/ui/Box.h", "logs/Log.h", "net/Job.h", "meta/Index.h",
                                   "util/Json.h", "java/Check.h", "net/NetJob.h"})
            writeFile(root.filePath(header), "#pragma once\n");
        writeFile(root.filePath(file), content);

        const QStringList problems = checkFloors(root.path());
        QCOMPARE(problems, problem.isEmpty() ? QStringList() : QStringList{problem});
    }
};

QUILL_TEST(FloorCheckTest)
#include "FloorCheckTest.moc"
