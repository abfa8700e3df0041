#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// One licence of a mod, as its descriptor gives it.
struct ModLicense
{
    QString name;
    // Set only when one word remains once the addresses are taken out of the licence text.
    QString id;
    QString url;
    QString description;

    ModLicense() = default;
    ModLicense(QString name, QString id, QString url, QString description)
        : name(std::move(name)), id(std::move(id)), url(std::move(url)), description(std::move(description))
    {}
    // From one licence text such as "MIT (https://opensource.org/licenses/MIT)": the last web address in it, bare or
    // in parentheses, is the url, and the rest is name and description.
    explicit ModLicense(const QString& text);

    bool operator==(const ModLicense&) const = default;
};

// What a mod's own descriptor files say of it.
struct ModDetails
{
    QString mod_id;
    QString name;
    QString version;
    QString mcVersion;
    QString homepage;
    QString description;
    QStringList authors;
    QString issueTracker;
    QList<ModLicense> licenses;
    // Inside the mod file or folder.
    QString iconFile;
    // Ids of the mods it requires.
    QStringList dependencies;
    // The file could not be opened as an archive: damaged, cut short or not a jar at all.
    bool unreadable = false;
};
