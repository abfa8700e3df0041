/*
 * Works out which first-run questions are open by only reading settings and calling the two
 * lookups it is given. An updater build or local mode returns early with every question closed.
 * The automatic Java question depends on the Java one, so that is settled first.
 */
#include "SetupQuestions.h"

#include "settings/SettingsObject.h"

SetupQuestions SetupQuestions::ask(const Build& build,
                                   SettingsObject* settings,
                                   const std::function<bool(const QString&)>& isValidIconTheme,
                                   const std::function<bool(const QString&)>& javaFound,
                                   const QString& hostName)
{
    SetupQuestions open;
    if (build.updaterEnabled || settings->get("QuillmereLocalMode").toBool())
        return open;

    const bool automaticJavaDownload = settings->get("AutomaticJavaDownload").toBool();
    // Skipped when the build can download Java and the setting allows it. A changed host name
    // opens the question by itself, and javaFound is then not called.
    if (!(build.javaDownloadsEnabled && automaticJavaDownload) && !settings->get("IgnoreJavaWizard").toBool()) {
        // A new computer stays unknown until the Java question is answered there: asking stores nothing.
        open.java =
            hostName != settings->get("LastHostname").toString() || !javaFound(settings->get("JavaPath").toString());
    }
    open.automaticJava = build.javaDownloadsEnabled && !open.java && !automaticJavaDownload &&
                         !settings->get("AutomaticJavaSwitch").toBool() &&
                         !settings->get("UserAskedAboutAutomaticJavaDownload").toBool();
    open.language = settings->get("Language").toString().isEmpty();
    // The reverse of the language test: a non-empty value opens this question.
    open.pasteService = !settings->get("PastebinURL").toString().isEmpty();
    open.iconTheme = !isValidIconTheme(settings->get("IconTheme").toString());
    return open;
}
