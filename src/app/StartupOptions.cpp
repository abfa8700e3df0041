/*
 * Turns the command line into a StartupOptions value and answers questions about it. addOptions
 * must run on a parser before it parses, and fromParser then copies the results out by option
 * name. The predicates and forwardedMessages work on the stored values alone, so they need no
 * parser and can be asked at any later time.
 */
#include "StartupOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "app/LaunchRequest.h"
#include "base/BuildConfig.h"

void StartupOptions::addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(BuildConfig.displayName);
    parser.addOptions({
        {{"d", "dir"}, "Use a custom path as application root (use '.' for current directory)", "directory"},
        {{"l", "launch"}, "Launch the specified instance (by instance ID)", "instance"},
        {{"s", "server"}, "Join the specified server on launch (only valid in combination with --launch)", "address"},
        {{"w", "world"}, "Join the specified world on launch (only valid in combination with --launch)", "world"},
        {{"a", "profile"},
         "Use the account specified by its profile name (only valid in combination with --launch)",
         "profile"},
        {{"o", "offline"},
         "Launch offline, with given player name (only valid in combination with --launch)",
         "offline"},
        {"alive", "Write a small '" + QString("live.check") + "' file after the launcher starts"},
        {"show-window", "Show the main launcher window (useful in combination with --launch)"},
        {{"I", "import"}, "Import instance or resource from specified local path or URL", "url"},
        {"show", "Opens the window for the specified instance (by instance ID)", "show"},
    });
    parser.addPositionalArgument("URL", "Import the resource(s) at the given URL(s) (same as -I / --import)",
                                 "[URL...]");
    parser.addHelpOption();
    parser.addVersionOption();
}

StartupOptions StartupOptions::fromParser(const QCommandLineParser& parser)
{
    StartupOptions options;
    // An option that was not given yields an empty string, which the predicates below read as
    // absent; `--launch ""` therefore counts as no launch.
    options.dataDir = parser.value("dir");
    options.instanceIdToLaunch = parser.value("launch");
    options.serverToJoin = parser.value("server");
    options.worldToJoin = parser.value("world");
    options.profileToUse = parser.value("profile");
    // The flag comes from isSet and not from the name, so an empty player name still means offline
    // play.
    if (parser.isSet("offline")) {
        options.offline = true;
        options.offlineName = parser.value("offline");
    }
    options.liveCheck = parser.isSet("alive");
    options.instanceIdToShowWindow = parser.value("show");
    options.mainWindowRequested = parser.isSet("show-window");
    // Positional URLs follow the --import values: `-I a b` gives a, then b. Relative paths are
    // resolved here against the current folder, so this has to run before the process changes to
    // its data folder.
    for (const QString& url : parser.values("import") + parser.positionalArguments())
        options.urlsToImport.append(normalizeImportUrl(url));
    return options;
}

StartupOptions StartupOptions::fromArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    addOptions(parser);
    // Unlike process(), parse() neither prints an error nor ends the program. One unknown option
    // is enough to get the defaults for everything, valid options included.
    return parser.parse(arguments) ? fromParser(parser) : StartupOptions();
}

bool StartupOptions::launchesWithoutMainWindow() const
{
    return !instanceIdToLaunch.isEmpty() && !mainWindowRequested && instanceIdToShowWindow.isEmpty();
}

bool StartupOptions::actsOnInstance() const
{
    return !instanceIdToLaunch.isEmpty() || !instanceIdToShowWindow.isEmpty() || !urlsToImport.isEmpty();
}

bool StartupOptions::launchOptionsWithoutLaunch() const
{
    return instanceIdToLaunch.isEmpty() &&
           (!serverToJoin.isEmpty() || !worldToJoin.isEmpty() || !profileToUse.isEmpty() || offline);
}

QList<ApplicationMessage> StartupOptions::forwardedMessages() const
{
    QList<ApplicationMessage> messages;
    // With an instance to launch, the single launch message is the whole list and no "import" is
    // added. Otherwise "activate" goes first, so it is sent even when there is nothing to import.
    if (instanceIdToLaunch.isEmpty()) {
        messages.append(ApplicationMessage{"activate", {}});
        for (const QUrl& url : urlsToImport)
            messages.append(ApplicationMessage{"import", {{"url", url.toString()}}});
        return messages;
    }
    messages.append(LaunchRequest::fromOptions(*this).toMessage());
    return messages;
}

QUrl StartupOptions::normalizeImportUrl(const QString& url)
{
    // The disk is asked first because fromUserInput would read a bare file name such as "pack.zip"
    // as a host name. A file URL made here passes through unchanged when the receiving launcher
    // normalizes it again.
    const QFileInfo local(url);
    if (local.exists())
        return QUrl::fromLocalFile(local.absoluteFilePath());
    return QUrl::fromUserInput(url);
}
