#include "SetupQuestions.h"

#include "filesystem/PathUtils.h"
#include "settings/SettingsObject.h"
#include "util/MainThreadCheck.h"

SetupQuestions SetupQuestions::ask(const Build& build,
                                   SettingsObject* settings,
                                   const std::function<bool(const QString&)>& isValidIconTheme,
                                   const QString& hostName)
{
    SetupQuestions open;
    if (build.updaterEnabled || settings->get("QuillmereLocalMode").toBool())
        return open;

    const bool automaticJavaDownload = settings->get("AutomaticJavaDownload").toBool();
    if (!(build.javaDownloadsEnabled && automaticJavaDownload) && !settings->get("IgnoreJavaWizard").toBool()) {
        // A new computer stays unknown until the Java question is answered there: asking stores nothing.
        // Asked once at start, before any window: a stat or a search path walk.
        const MainThreadCheck::AllowedHere beforeAnyWindow;
        open.java = hostName != settings->get("LastHostname").toString() ||
                    FS::ResolveExecutable(settings->get("JavaPath").toString()).isEmpty();
    }
    open.automaticJava = build.javaDownloadsEnabled && !open.java && !automaticJavaDownload &&
                         !settings->get("AutomaticJavaSwitch").toBool() &&
                         !settings->get("UserAskedAboutAutomaticJavaDownload").toBool();
    open.language = settings->get("Language").toString().isEmpty();
    open.pasteService = !settings->get("PastebinURL").toString().isEmpty();
    open.iconTheme = !isValidIconTheme(settings->get("IconTheme").toString());
    return open;
}
