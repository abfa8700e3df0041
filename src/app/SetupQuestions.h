#pragma once

#include <QString>
#include <functional>

class SettingsObject;

// The first-run questions still open, each answered by one page of the setup wizard.
struct SetupQuestions
{
    bool language = false;
    bool java = false;
    bool automaticJava = false;
    bool pasteService = false;
    bool iconTheme = false;

    bool any() const { return language || java || automaticJava || pasteService || iconTheme; }

    // What the build decides before any setting is read.
    struct Build
    {
        // Builds with a self-updater never show the wizard.
        bool updaterEnabled = false;
        bool javaDownloadsEnabled = false;
    };

    // Asks the settings which questions are open, without changing them: each question stays open until its
    // page stores the answer (the Java question, until its page stores the computer name in "LastHostname").
    // `javaFound` tells whether the stored Java path names a program (looked up ahead, off this thread).
    static SetupQuestions ask(const Build& build,
                              SettingsObject* settings,
                              const std::function<bool(const QString&)>& isValidIconTheme,
                              const std::function<bool(const QString&)>& javaFound,
                              const QString& hostName);
};
