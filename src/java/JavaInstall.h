#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "util/BaseVersion.h"
#include "versionfiles/JavaVersion.h"

// One Java runtime found on the machine, as the Java list and the version choosers show it.
struct JavaInstall : public BaseVersion
{
    using Ptr = std::shared_ptr<JavaInstall>;

    JavaInstall() = default;
    JavaInstall(const JavaVersion& version, const QString& architecture, const QString& path, bool is64Bit = false)
        : javaVersion(version), architecture(architecture), path(path), is64Bit(is64Bit)
    {}

    QString descriptor() const override { return javaVersion.toString(); }
    QString name() const override { return javaVersion.toString(); }
    QString typeString() const override { return architecture; }
    bool operator<(BaseVersion& other) override;
    bool operator>(BaseVersion& other) override;

    // Compare const values: on non-const ones the BaseVersion forms above compete.
    // By architecture ignoring case, then version, then path ignoring case.
    bool operator<(const JavaInstall& other) const;
    // Exact: architectures that differ only in case are not equal, although neither sorts first.
    bool operator==(const JavaInstall& other) const;
    bool operator>(const JavaInstall& other) const;

    JavaVersion javaVersion;
    // "os.arch" of a probed runtime; "64", "32" or "unknown" for an unprobed candidate.
    QString architecture;
    QString path;
    bool is64Bit = false;
};

// The one order of the Java list: by `<` alone, keeping the found order among entries that tie, because
// `<` ignores case where `==` does not.
void sortJavaInstalls(QList<JavaInstall::Ptr>& installs);
