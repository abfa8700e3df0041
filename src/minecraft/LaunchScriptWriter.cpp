#include "LaunchScriptWriter.h"

#include "base/BuildConfig.h"

namespace LaunchScriptWriter {

const QList<KeyRow>& keys()
{
    static const QList<KeyRow> rows{
        {Key::MainClass, "mainClass", true},
        {Key::AppletClass, "appletClass", true},
        {Key::ServerAddress, "serverAddress", true},
        {Key::ServerPort, "serverPort", true},
        {Key::WorldName, "worldName", true},
        {Key::Param, "param", true},
        {Key::WindowTitle, "windowTitle", true},
        {Key::WindowParams, "windowParams", true},
        {Key::LauncherBrand, "launcherBrand", false},
        {Key::LauncherVersion, "launcherVersion", false},
        {Key::InstanceName, "instanceName", false},
        {Key::InstanceIconKey, "instanceIconKey", false},
        {Key::InstanceIconPath, "instanceIconPath", false},
        {Key::UserName, "userName", true},
        {Key::SessionId, "sessionId", true},
        {Key::Traits, "traits", true},
        {Key::OnlineFixes, "onlineFixes", false},
        {Key::Launcher, "launcher", true},
    };
    return rows;
}

namespace {
QString nameOf(Key key)
{
    for (const KeyRow& row : keys()) {
        if (row.key == key)
            return QString::fromLatin1(row.name);
    }
    Q_UNREACHABLE();
}

void add(LaunchScript& script, Key key, const QString& value)
{
    script.addLine(nameOf(key), value);
}
}  // namespace

LaunchScript write(const LaunchScriptValues& values)
{
    LaunchScript script;
    if (!values.mainClass.isEmpty())
        add(script, Key::MainClass, values.mainClass);
    if (!values.appletClass.isEmpty())
        add(script, Key::AppletClass, values.appletClass);
    const MinecraftTarget::Ptr& target = values.target;
    if (target && !target->address.isEmpty()) {
        add(script, Key::ServerAddress, target->address);
        add(script, Key::ServerPort, QString::number(target->port));
    } else if (target && !target->world.isEmpty()) {
        add(script, Key::WorldName, target->world);
    }
    for (const QString& argument : values.gameArguments)
        add(script, Key::Param, argument);
    add(script, Key::WindowTitle, values.windowTitle);
    add(script, Key::WindowParams, values.windowParams);
    add(script, Key::LauncherBrand, BuildConfig.applicationName);
    add(script, Key::LauncherVersion, BuildConfig.printableVersionString());
    add(script, Key::InstanceName, values.instanceName);
    add(script, Key::InstanceIconKey, values.instanceName);
    add(script, Key::InstanceIconPath, "icon.png");
    if (values.session) {
        add(script, Key::UserName, values.session->player_name);
        add(script, Key::SessionId, values.session->session);
    }
    // Sorted, so the same instance always gives the same script.
    QStringList traits = values.traits.values();
    traits.sort();
    for (const QString& trait : std::as_const(traits))
        add(script, Key::Traits, trait);
    if (values.onlineFixes)
        add(script, Key::OnlineFixes, "true");
    add(script, Key::Launcher, values.launcher);
    return script;
}

}  // namespace LaunchScriptWriter
