#pragma once

#include <QString>

class SettingsObject;

// The Java runtime and system that libraries, natives and rules are chosen for. Plain fields, so tests
// and callers can describe any system, not only the one the launcher runs on.
struct RuntimeContext
{
    // "32" or "64" as the Java probe classified the runtime; empty before the first probe.
    QString javaArchitecture;
    // The runtime's "os.arch" text, e.g. "amd64", "x86", "aarch64".
    QString javaRealArchitecture;
    // The operating-system key of version data, e.g. "linux" or "windows".
    QString system;
    // The system's version text as Java reports it ("os.version"; the kernel release on Linux).
    QString systemVersion;

    void updateFromInstanceSettings(SettingsObject* instanceSettings);

    // The processor name used in native and rule keys ("amd64" becomes "x86_64", "aarch64" "arm64").
    QString mappedJavaRealArchitecture() const;
    // system + "-" + mapped architecture, e.g. "linux-x86_64".
    QString getClassifier() const;
    // x86 runtimes also answer to the plain system key.
    bool isLegacyArch() const;
    bool classifierMatches(const QString& key) const;
    // A rule's processor name against the mapped architecture: "x86" is only 32-bit x86.
    bool archMatches(const QString& arch) const;
    // A rule's version pattern, a regular expression found anywhere in systemVersion; an invalid pattern
    // matches nothing.
    bool systemVersionMatches(const QString& pattern) const;
};
