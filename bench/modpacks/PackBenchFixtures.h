#pragma once

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>

#include "instances/InstanceQuestions.h"
#include "modpacks/atlauncher/ATLUserInteractionSupport.h"
#include "modpacks/ftb/FTBPackManifest.h"

// Answers of a player who updates in place, keeps the saves, keeps the name, trusts the pack's files and wants
// none of its optional ones.
struct PackBenchAnswers final : InstanceQuestions
{
    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::UpdateExisting; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList&) override { return true; }
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
};

// The same player on an ATLauncher pack: no optional mods, the pack's own loader version.
struct AtlBenchAnswers final : ATLauncher::UserInteractionSupport
{
    std::optional<QStringList> chooseOptionalMods(const ATLauncher::PackVersion&,
                                                  QList<ATLauncher::VersionMod>) override
    {
        return QStringList();
    }
    QString chooseVersion(std::shared_ptr<Meta::VersionList>, QString) override { return {}; }
    void displayMessage(QString) override {}
};

// A mod of an FTB pack version, served at `url` with `bytes`.
inline QJsonObject ftbBenchFile(int id, const QString& name, const QString& url, const QByteArray& bytes)
{
    return {{"id", id},
            {"type", "mod"},
            {"path", "./mods/"},
            {"name", name},
            {"version", "1"},
            {"url", url},
            {"sha1", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())},
            {"clientonly", false},
            {"serveronly", false},
            {"optional", false},
            {"updated", 1}};
}

// Version 2 ("1") of FTB pack 1 on the game 1.20.1, holding `files`.
inline QJsonObject ftbBenchVersion(const QJsonArray& files)
{
    return {
        {"id", 2},
        {"parent", 1},
        {"name", "1"},
        {"type", "release"},
        {"installs", 0},
        {"plays", 0},
        {"updated", 1},
        {"specs", QJsonObject{{"id", 1}, {"minimum", 1}, {"recommended", 1}}},
        {"files", files},
        {"targets", QJsonArray{QJsonObject{
                        {"id", 1}, {"type", "game"}, {"name", "minecraft"}, {"version", "1.20.1"}, {"updated", 1}}}}};
}

// FTB pack 1 named `name`, with the one version ftbBenchVersion() describes.
inline FTB::Modpack ftbBenchPack(const QString& name)
{
    FTB::Modpack pack;
    pack.id = 1;
    pack.name = name;
    FTB::VersionInfo version;
    version.id = 2;
    version.name = "1";
    pack.versions.append(version);
    return pack;
}
