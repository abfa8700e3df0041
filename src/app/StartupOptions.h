#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include "app/ApplicationMessage.h"

class QCommandLineParser;

// What the launcher's command line asks for: the data folder, an instance to launch (with a server or
// world to join, an account and offline play), an instance window to show and things to import.
struct StartupOptions
{
    QString dataDir;
    QString instanceIdToLaunch;
    QString serverToJoin;
    QString worldToJoin;
    QString profileToUse;
    bool offline = false;
    QString offlineName;
    bool liveCheck = false;
    QList<QUrl> urlsToImport;
    QString instanceIdToShowWindow;
    bool mainWindowRequested = false;

    // Adds the launcher's options and the positional URLs, in their fixed order, then help and version.
    static void addOptions(QCommandLineParser& parser);
    // Reads the values of a parser that has already processed the arguments.
    static StartupOptions fromParser(const QCommandLineParser& parser);

    // The options of a whole command line (the program first); the defaults when it does not parse.
    static StartupOptions fromArguments(const QStringList& arguments);

    // A launch that asks for neither the main window nor an instance window: the launcher may run without any.
    bool launchesWithoutMainWindow() const;
    // An instance to launch or whose window to show, or something to import: what the start does next needs
    // the instance list.
    bool actsOnInstance() const;
    // Joining, an account or offline play were asked for without an instance to launch.
    bool launchOptionsWithoutLaunch() const;
    // The requests handed to a launcher that already runs on the same data folder: "activate" and one
    // "import" per URL, or one "launch".
    QList<ApplicationMessage> forwardedMessages() const;

    // An existing local path becomes a file URL of its absolute path; anything else keeps its own scheme.
    static QUrl normalizeImportUrl(const QString& url);
};
