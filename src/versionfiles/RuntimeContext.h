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

    void updateFromInstanceSettings(SettingsObject* instanceSettings);

    // The processor name used in native and rule keys ("amd64" becomes "x86_64", "aarch64" "arm64").
    QString mappedJavaRealArchitecture() const;
    // system + "-" + mapped architecture, e.g. "linux-x86_64".
    QString getClassifier() const;
    // x86 runtimes also answer to the plain system key.
    bool isLegacyArch() const;
    bool classifierMatches(const QString& key) const;
};
