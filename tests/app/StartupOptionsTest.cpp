/*
 * Checks how command line arguments become start-up decisions: which option sets are refused,
 * whether a launch can do without the main window, which messages go to an already running
 * launcher, and which data folder is used. The option tests turn a list of arguments into a
 * StartupOptions and query it, mostly through parseStartupOptions(). The data folder tests build
 * small folder trees in a temporary place and hand the paths to DataFolderChoice::choose(), so the
 * real environment and install do not affect the choice. Most tests are tables, where a row's name
 * states the rule it holds.
 */
#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/DataFolderChoice.h"
#include "app/StartupOptions.h"
#include "filesystem/FileIO.h"

namespace {
// Takes the arguments without a program name. The parser skips the first element of its list as
// the program name, so one is put in front; otherwise the first real option would be lost.
StartupOptions parseStartupOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    StartupOptions::addOptions(parser);
    // A parse error is only logged, and the options are still read from whatever the parser
    // understood, so a mistyped row shows up as a warning beside the failed comparison.
    if (!parser.parse(QStringList{"quillmere-launcher"} + arguments))
        qWarning() << parser.errorText();
    return StartupOptions::fromParser(parser);
}

// Turns each message into one line of text such as "launch(id=inst,world=World)", so that a row
// can state its expected messages as plain strings and a failure prints readable ones. The order
// of the messages is kept.
QStringList describeMessages(const QList<ApplicationMessage>& messages)
{
    QStringList described;
    for (const ApplicationMessage& message : messages) {
        QStringList args;
        for (auto it = message.args.cbegin(); it != message.args.cend(); ++it)
            args << it.key() + "=" + it.value();
        // Sorting makes the text independent of the order in which the arguments are stored.
        // Expected strings must therefore list their arguments alphabetically: id, then profile,
        // then server.
        args.sort();
        described << message.command + "(" + args.join(",") + ")";
    }
    return described;
}
}  // namespace

class StartupOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void optionsNeedingLaunch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("refused");
        // Server, world, profile and offline name only say how to launch an instance, so each of
        // them without --launch is refused. The rows mix long and short spellings to cover both.
        QTest::newRow("server alone") << QStringList{"--server", "h"} << true;
        QTest::newRow("world alone") << QStringList{"-w", "My World"} << true;
        QTest::newRow("profile alone") << QStringList{"--profile", "Steve"} << true;
        QTest::newRow("offline alone") << QStringList{"-o", "Alex"} << true;
        // The same server option is accepted as soon as an instance is named.
        QTest::newRow("server with launch") << QStringList{"-l", "inst", "-s", "h"} << false;
        // These two have a meaning of their own without a launch, so they must not be caught by
        // the refusal.
        QTest::newRow("show-window and import alone") << QStringList{"--show-window", "-I", "x"} << false;
    }
    void optionsNeedingLaunch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, refused);
        QCOMPARE(parseStartupOptions(arguments).launchOptionsWithoutLaunch(), refused);
    }

    // Decides before the application exists whether start-up may skip what only windows need.
    void launchWithoutMainWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withoutWindow");
        // The answer is true only for a launch that asks for no window. A wrong true would leave
        // out start-up work that a window needs, so the doubtful cases below expect false.
        QTest::newRow("plain start") << QStringList{} << false;
        QTest::newRow("launch") << QStringList{"--launch", "inst"} << true;
        QTest::newRow("short launch with a data folder") << QStringList{"-d", "/x", "-l", "inst"} << true;
        // The joined form has to be understood like the two separate arguments, since a user or a
        // shortcut may write either.
        QTest::newRow("launch with its value joined") << QStringList{"--launch=inst"} << true;
        QTest::newRow("launch with the main window") << QStringList{"-l", "inst", "--show-window"} << false;
        // The window asked for may belong to another instance than the launched one; it still
        // counts as a window.
        QTest::newRow("launch with an instance window") << QStringList{"-l", "inst", "--show", "other"} << false;
        QTest::newRow("import only") << QStringList{"-I", "https://x/a.zip"} << false;
        // An instance is named here, yet arguments that do not parse fall back to the answer for
        // an ordinary start.
        QTest::newRow("unknown option") << QStringList{"-l", "inst", "--no-such-option"} << false;
    }
    void launchWithoutMainWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withoutWindow);
        // fromArguments() takes the complete list with the program name in front and needs no
        // parser from the caller, unlike the helper used by the other tests.
        QCOMPARE(
            StartupOptions::fromArguments(QStringList{"quillmere-launcher"} + arguments).launchesWithoutMainWindow(),
            withoutWindow);
    }

    void valuesAreRead()
    {
        // The option -I takes one value, so a.zip belongs to it and b.zip is left as a positional
        // argument. The value after --offline fills two fields, the offline flag and the name.
        const StartupOptions options =
            parseStartupOptions({"-d", "/some/dir", "--launch", "inst", "-a", "Steve", "--offline", "Alex", "--alive",
                                 "--show-window", "--show", "other", "-I", "https://x/a.zip", "https://x/b.zip"});
        QCOMPARE(options.dataDir, QString("/some/dir"));
        QCOMPARE(options.instanceIdToLaunch, QString("inst"));
        QCOMPARE(options.profileToUse, QString("Steve"));
        QVERIFY(options.offline);
        QCOMPARE(options.offlineName, QString("Alex"));
        QVERIFY(options.liveCheck);
        QVERIFY(options.mainWindowRequested);
        QCOMPARE(options.instanceIdToShowWindow, QString("other"));
        // Import options first, then the positional URLs.
        QCOMPARE(options.urlsToImport, (QList<QUrl>{QUrl("https://x/a.zip"), QUrl("https://x/b.zip")}));
    }

    void forwardedRequests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("messages");
        // With nothing else to do, a second start still sends one message, which brings up the
        // running launcher.
        QTest::newRow("nothing: activate") << QStringList{} << QStringList{"activate()"};
        // The activation comes first and is followed by one import message for each URL, in the
        // order given.
        QTest::newRow("two imports in order")
            << QStringList{"-I", "https://x/a.zip", "-I", "https://x/p.zip"}
            << QStringList{"activate()", "import(url=https://x/a.zip)", "import(url=https://x/p.zip)"};
        // Both a server and a world are given, and the world is missing from the message: a launch
        // joins at most one of them. The port stays part of the server text.
        QTest::newRow("launch with server wins over world")
            << QStringList{"-l", "inst", "-s", "h:25566", "-w", "World", "-a", "Steve"}
            << QStringList{"launch(id=inst,profile=Steve,server=h:25566)"};
        QTest::newRow("launch with world")
            << QStringList{"-l", "inst", "-w", "World"} << QStringList{"launch(id=inst,world=World)"};
        // One option yields two arguments, since the receiver gets the offline mode and the name
        // separately.
        QTest::newRow("offline launch") << QStringList{"-l", "inst", "-o", "Alex"}
                                        << QStringList{"launch(id=inst,offline_enabled=true,offline_name=Alex)"};
        // A launch is sent alone, without the activation and without the import.
        QTest::newRow("launch ignores imports")
            << QStringList{"-l", "inst", "-I", "https://x/p.zip"} << QStringList{"launch(id=inst)"};
    }
    void forwardedRequests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, messages);
        QCOMPARE(describeMessages(parseStartupOptions(arguments).forwardedMessages()), messages);
    }

    void importUrlsAreNormalized()
    {
        QTemporaryDir dir;
        const QString pack = dir.filePath("pack.zip");
        writeFixtureFile(pack, "zip");
        // A path to an existing file becomes a file URL. The fixture file has to be written first,
        // because a missing path is treated differently, as the last check shows.
        QCOMPARE(StartupOptions::normalizeImportUrl(pack), QUrl::fromLocalFile(pack));
        const QString previous = QDir::currentPath();
        // A relative name is looked up in the current folder, so the test moves into the one that
        // holds pack.zip.
        QDir::setCurrent(dir.path());
        QCOMPARE(StartupOptions::normalizeImportUrl("pack.zip"), QUrl::fromLocalFile(pack));
        // The current folder belongs to the whole process and is put back before the remaining
        // checks.
        QDir::setCurrent(previous);
        QCOMPARE(StartupOptions::normalizeImportUrl("https://x/p.zip"), QUrl("https://x/p.zip"));
        // The launcher's own scheme has to survive, so that such a URL is not mistaken for a path
        // or a web address.
        QCOMPARE(StartupOptions::normalizeImportUrl("quillmere-launcher://oauth?code=1").scheme(),
                 QString("quillmere-launcher"));
        // A missing local path is not made into a file of the current folder.
        QCOMPARE(StartupOptions::normalizeImportUrl("example.com/p.zip"), QUrl("http://example.com/p.zip"));
    }

    void dataFolderChoice_data()
    {
        // besideProgram lists what lies next to the program, separated by commas; a trailing slash
        // means a folder, no slash an empty file. In expectedPath, <root> stands for the program's
        // folder. From strongest to weakest the order is command line, environment, UserData
        // folder, portable.txt, persistent path.
        QTest::addColumn<QString>("dirOption");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("besideProgram");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("portable");
        QTest::newRow("command line wins over everything") << "/cli"
                                                           << "/env"
                                                           << "UserData/"
                                                           << "/cli"
                                                           << "Command line" << false;
        // A portable marker is present as well, but the folder from the environment is used and
        // the result does not count as portable.
        QTest::newRow("environment wins over portable") << ""
                                                        << "/env"
                                                        << "portable.txt"
                                                        << "/env"
                                                        << "System environment" << false;
        QTest::newRow("UserData folder") << ""
                                         << ""
                                         << "UserData/"
                                         << "<root>/UserData"
                                         << "Portable user data path" << true;
        // Both markers are present. The data goes into the UserData folder, not straight beside
        // the program.
        QTest::newRow("UserData wins over portable.txt") << ""
                                                         << ""
                                                         << "UserData/,portable.txt"
                                                         << "<root>/UserData"
                                                         << "Portable user data path" << true;
        QTest::newRow("portable.txt") << ""
                                      << ""
                                      << "portable.txt"
                                      << "<root>"
                                      << "Portable data path" << true;
        // Without the trailing slash the loop below creates a plain file, which must not switch on
        // portable mode.
        QTest::newRow("a file named UserData is no folder") << ""
                                                            << ""
                                                            << "UserData"
                                                            << "/persistent"
                                                            << "Persistent data path" << false;
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "/persistent"
                                 << "Persistent data path" << false;
    }
    void dataFolderChoice()
    {
        QFETCH(QString, dirOption);
        QFETCH(QString, environment);
        QFETCH(QString, besideProgram);
        QFETCH(QString, expectedPath);
        QFETCH(QString, reason);
        QFETCH(bool, portable);
        QTemporaryDir root;
        // For "UserData/,portable.txt" this makes one folder and one empty file. An empty column
        // gives no entries at all, so the program's folder stays bare.
        for (const QString& entry : besideProgram.split(',', Qt::SkipEmptyParts)) {
            if (entry.endsWith('/'))
                QDir(root.path()).mkpath(entry);
            else
                writeFixtureFile(root.filePath(entry), "");
        }
        // The paths /cli, /env and /persistent are not created by the test: the choice has to come
        // out the same whether or not they exist.
        const DataFolderChoice choice = DataFolderChoice::choose(dirOption, environment, root.path(), "/persistent");
        QCOMPARE(choice.path, QString(expectedPath).replace("<root>", root.path()));
        QCOMPARE(choice.reason, reason);
        QCOMPARE(choice.portable, portable);
        // The environment's value is passed in as an argument above, so the name of the variable
        // needs a check of its own.
        QCOMPARE(DataFolderChoice::environmentVariable(), QString("QUILLMERELAUNCHER_DATA_DIR"));
    }

    // <root> is the program's folder, <persistent> the user's application data, <elsewhere> any other folder.
    void shortcutsNameTheDataFolderOnlyWhenAPlainStartMissesIt_data()
    {
        QTest::addColumn<QString>("dirOption");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("besideProgram");
        // An empty expected value means that a start without options or variable finds the same
        // folder by itself, so a shortcut need not name it.
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain start") << ""
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("command line folder") << "<elsewhere>"
                                             << ""
                                             << ""
                                             << "<elsewhere>";
        // Another start may come without the variable, so its folder has to be written out like
        // one from the command line.
        QTest::newRow("environment folder") << ""
                                            << "<elsewhere>"
                                            << ""
                                            << "<elsewhere>";
        // A shortcut may start in a different current folder, where "." would mean another place.
        QTest::newRow("relative command line folder is made absolute") << "."
                                                                       << ""
                                                                       << ""
                                                                       << "<cwd>";
        // The path is spelled in a roundabout way but leads to the default folder, so the two must
        // be compared as folders and not as text.
        QTest::newRow("command line naming the default folder") << "<persistent>/../persistent/"
                                                                << ""
                                                                << ""
                                                                << "";
        QTest::newRow("portable install") << ""
                                          << ""
                                          << "UserData/"
                                          << "";
        // The UserData folder makes a plain start portable, and it arrives at the very folder
        // named here.
        QTest::newRow("command line naming the portable folder") << "<root>/UserData"
                                                                 << ""
                                                                 << "UserData/"
                                                                 << "";
        // Here portable.txt would send a plain start to <root>. The persistent folder, usually the
        // one that needs no mention, therefore has to be named.
        QTest::newRow("command line naming the default folder of a portable install") << "<persistent>"
                                                                                      << ""
                                                                                      << "portable.txt"
                                                                                      << "<persistent>";
    }
    void shortcutsNameTheDataFolderOnlyWhenAPlainStartMissesIt()
    {
        QFETCH(QString, dirOption);
        QFETCH(QString, environment);
        QFETCH(QString, besideProgram);
        QFETCH(QString, expected);
        QTemporaryDir folders;
        const QString root = folders.filePath("root");
        const QString persistent = folders.filePath("persistent");
        const QString elsewhere = folders.filePath("elsewhere");
        for (const QString& folder : {root, persistent, elsewhere})
            QVERIFY(QDir().mkpath(folder));
        for (const QString& entry : besideProgram.split(',', Qt::SkipEmptyParts)) {
            if (entry.endsWith('/'))
                QDir(root).mkpath(entry);
            else
                writeFixtureFile(QDir(root).filePath(entry), "");
        }
        // Takes its text by value, because replace() changes the string in place and the fetched
        // columns should stay as they are. Text without a placeholder, such as an empty column,
        // comes back unchanged.
        const auto expand = [&](QString text) {
            return text.replace("<root>", root)
                .replace("<persistent>", persistent)
                .replace("<elsewhere>", elsewhere)
                .replace("<cwd>", QDir::currentPath());
        };
        // First the choice is made as the running launcher would make it; then it is asked, with
        // the same two folders, whether other starts would miss it.
        const DataFolderChoice choice =
            DataFolderChoice::choose(expand(dirOption), expand(environment), root, persistent);
        QCOMPARE(choice.folderToNameForOtherStarts(root, persistent), expand(expected));
    }
};

QUILL_TEST(StartupOptionsTest)
#include "StartupOptionsTest.moc"
