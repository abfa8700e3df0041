#pragma once

#include <QString>
#include <optional>

// A Maven coordinate "group:artifact:version[:classifier][@extension]". A text that does not parse is
// kept whole, so it is written back exactly as it was read.
class GradleSpecifier
{
public:
    GradleSpecifier() = default;
    explicit GradleSpecifier(const QString& value);

    bool valid() const { return m_valid; }
    QString groupId() const { return m_groupId; }
    QString artifactId() const { return m_artifactId; }
    QString version() const { return m_version; }
    QString classifier() const { return m_classifier; }
    std::optional<QString> extension() const { return m_extension; }
    void setClassifier(const QString& classifier) { m_classifier = classifier; }

    // Empty for an invalid coordinate.
    QString getFileName() const;
    // The path below a repository root; a non-empty override replaces only the file name.
    QString toPath(const QString& filenameOverride = QString()) const;
    QString serialize() const;
    QString artifactPrefix() const;
    // The same library in another version or packaging.
    bool matchName(const GradleSpecifier& other) const;

    // Every part that becomes a folder or file name is one plain name: no separators, no "..", no empty
    // group segment. A coordinate that fails this must never be turned into a path.
    bool hasPlainPathParts() const;

private:
    QString m_invalidValue;
    QString m_groupId;
    QString m_artifactId;
    QString m_version;
    QString m_classifier;
    std::optional<QString> m_extension;
    bool m_valid = false;
};

// One folder or file name that stays where it is put: not empty, not "." or "..", no "..", no separator.
bool isPlainPathName(const QString& name);
