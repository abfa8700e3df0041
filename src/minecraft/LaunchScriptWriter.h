#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "accounts/AuthSession.h"
#include "launch/LaunchScript.h"
#include "launch/MinecraftTarget.h"

// What a game instance's launch script says, gathered before any line is written.
struct LaunchScriptValues
{
    QString mainClass;
    QString appletClass;
    // A server address wins over a world.
    MinecraftTarget::Ptr target;
    QStringList gameArguments;
    QString windowTitle;
    // "maximized" or WIDTHxHEIGHT.
    QString windowParams;
    QString instanceName;
    // No player lines without one.
    AuthSession::Ptr session;
    QSet<QString> traits;
    bool onlineFixes = false;
    // "legacy" or "standard".
    QString launcher;
};

// Writes the script the game's entry point reads on its standard input. Every key goes through the table
// below, which the entry point's reader is checked against.
namespace LaunchScriptWriter {
enum class Key {
    MainClass,
    AppletClass,
    ServerAddress,
    ServerPort,
    WorldName,
    Param,
    WindowTitle,
    WindowParams,
    LauncherBrand,
    LauncherVersion,
    InstanceName,
    InstanceIconKey,
    InstanceIconPath,
    UserName,
    SessionId,
    Traits,
    OnlineFixes,
    Launcher,
};

struct KeyRow
{
    Key key;
    const char* name;
    // False for the lines that only describe the launcher and the instance: the entry point skips them.
    bool readByGame;
};

// Every key a script may hold.
const QList<KeyRow>& keys();

LaunchScript write(const LaunchScriptValues& values);
}  // namespace LaunchScriptWriter
