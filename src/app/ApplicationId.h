#pragma once

#include <QString>

// The identity of one launcher "slot": it names the single-instance socket and lock file.
class ApplicationId
{
public:
    // "vk" + the first 12 hex digits of SHA-1(path + "-" + version): one primary per data folder and version.
    static ApplicationId fromPathAndVersion(const QString& path, const QString& version);
    // From the program's own file path: "vk", up to 6 letters of its name, "-" and a checksum of the path.
    static ApplicationId fromTraditionalApp();
    static ApplicationId fromCustomId(const QString& id);
    static ApplicationId fromRawString(const QString& id);

    QString toString() const { return m_id; }
    bool operator==(const ApplicationId& other) const = default;

private:
    explicit ApplicationId(QString id) : m_id(std::move(id)) {}
    QString m_id;
};
