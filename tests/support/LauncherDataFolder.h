#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

// A launcher data folder for runs of the real program: an instance on the game version 1.20.1 and the offline
// account "Alex" as the default. Returns false when a file cannot be written.
namespace LauncherDataFolder {
inline bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Settings that keep the program on the loopback metadata server `meta` and on `java`, with every setup
// question answered, so no wizard stands before a launch; `extra` adds lines of the caller's own.
inline bool writeSettings(const QString& data,
                          const QUrl& meta,
                          const QUrl& objects,
                          const QString& java,
                          const QByteArray& extra = {})
{
    const QString settings =
        QString(
            "MetaURLOverride=%1\nResourceURLOverride=%2\nJavaPath=%3\n"
            // The translation index is asked at every start; it stays on the loopback server.
            "TranslationsURLOverride=%4\n"
            "AutomaticJavaSwitch=false\nIconTheme=pe_colored\n"
            "IgnoreJavaWizard=true\nUserAskedAboutAutomaticJavaDownload=true\n")
            .arg(meta.toString(), objects.toString(), java, meta.resolved(QUrl("/translations/")).toString());
    return write(data + "/quillmere-launcher.cfg", settings.toUtf8() + extra);
}

inline bool writeInstance(const QString& data, const QString& id, const QString& name)
{
    const QJsonObject game{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}};
    const QJsonObject pack{{"formatVersion", 1}, {"components", QJsonArray{game}}};
    return write(data + "/instances/" + id + "/instance.cfg", "InstanceType=OneSix\nname=" + name.toUtf8() + "\n") &&
           write(data + "/instances/" + id + "/ovx-pack.json", QJsonDocument(pack).toJson());
}

inline bool writeOfflineAccount(const QString& data)
{
    const QJsonObject alex{
        {"type", "Offline"},
        {"active", true},
        {"ygg", QJsonObject{{"iat", 1700000000},
                            {"token", "0"},
                            {"extra",
                             QJsonObject{{"userName", "Alex"}, {"clientToken", "0123456789abcdef0123456789abcdef"}}}}},
        {"profile", QJsonObject{{"id", "36532b5ec4423dbba24cc7e55d0f979a"},
                                {"name", "Alex"},
                                {"skin", QJsonObject{{"id", ""}, {"url", ""}, {"variant", ""}}},
                                {"capes", QJsonArray{}}}}};
    return write(data + "/accounts.json",
                 QJsonDocument(QJsonObject{{"formatVersion", 3}, {"accounts", QJsonArray{alex}}}).toJson());
}
}  // namespace LauncherDataFolder
