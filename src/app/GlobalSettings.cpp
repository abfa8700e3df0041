#include "GlobalSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFont>
#include <QFontInfo>
#include <QStandardPaths>
#include <QUrl>

#include "app/FontWarmUp.h"
#include "app/LauncherSettingsObject.h"
#include "logs/LogModel.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "modpacks/ftb/FTBUrls.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "modplatform/PlatformRegistry.h"
#include "platform/HardwareInfo.h"
#include "util/SysInfo.h"

namespace {
struct GlobalSettingRow
{
    QStringList keys;
    QVariant defaultValue;
};

void registerGlobalSettingRows(LauncherSettingsObject* settings, std::initializer_list<GlobalSettingRow> rows)
{
    for (const auto& row : rows)
        settings->registerSetting(row.keys, row.defaultValue);
}

QString detectConsoleFont()
{
    // The look-up needs the font configuration that start-up reads on the pool.
    FontWarmUp::wait();
    QFont font("Courier");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    const QString family = QFontInfo(font).family();
    qDebug().noquote() << "Detected default console font: " + family +
                              ", substitutions: " + QFont::substitutions().join(',');
    return family;
}

// The launcher log's capacity from "ConsoleMaxLines": a stored non-number falls back to the default, and a
// capacity below one line is clamped, since the log ring divides by it.
int launcherLogCapacity(LauncherSettingsObject* settings)
{
    const SettingPtr setting = settings->getSetting("ConsoleMaxLines");
    bool ok = false;
    int lines = setting->get().toInt(&ok);
    if (!ok) {
        lines = setting->defValue().toInt();
        qWarning() << "ConsoleMaxLines has nonsensical value, defaulting to" << lines;
    }
    return std::max(lines, 1);
}

void configureLauncherLog(LauncherSettingsObject* settings, LogModel* model)
{
    if (!model)
        return;
    model->setMaxLines(launcherLogCapacity(settings));
    model->setStopOnOverflow(settings->get("ConsoleOverflowStop").toBool());
    model->setOverflowMessage(QCoreApplication::translate("Application",
                                                          "Cannot display this log since the log length surpassed "
                                                          "%1 lines.")
                                  .arg(model->getMaxLines()));
}

void migratePasteService(LauncherSettingsObject* settings, const QString& type0DefaultBase)
{
    const QString oldUrl = settings->get("PastebinURL").toString();
    if (!oldUrl.isEmpty() && oldUrl != type0DefaultBase) {
        settings->set("PastebinType", 0);
        settings->set("PastebinCustomAPIBase", oldUrl);
        settings->reset("PastebinURL");
    }
    bool ok = false;
    const int type = settings->get("PastebinType").toInt(&ok);
    if (!ok || type < 0 || type > 3) {
        settings->reset("PastebinType");
        settings->reset("PastebinCustomAPIBase");
    }
}

// An address override that is not an http(s) address is dropped at start-up.
void checkUrlOverride(LauncherSettingsObject* settings, const QString& id)
{
    const QString value = settings->get(id).toString();
    if (value.isEmpty())
        return;
    const QUrl url(value);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https"))
        settings->reset(id);
}
}  // namespace

void registerGlobalSettings(LauncherSettingsObject* settings, const GlobalSettingsContext& context)
{
    const QList<ModPlatform::PlatformRegistry::Entry> platforms =
        context.platforms ? context.platforms->all() : QList<ModPlatform::PlatformRegistry::Entry>();
    settings->protectSetting("ProxyPass");
    for (const auto& platform : platforms) {
        if (const QStringList secret = platform->secretSetting(); !secret.isEmpty())
            settings->protectSetting(secret.first());
    }
    // The repairs below write the file once, at the end.
    settings->suspendSave();

    registerGlobalSettingRows(settings, {
                                            {{"IconTheme"}, QString("pe_colored")},
                                            {{"BackgroundCat"}, QString("mauvel")},
                                            {{"LastUsedGroupForNewInstance"}, QString()},
                                            {{"MenuBarInsteadOfToolBar"}, false},
                                            {{"NumberOfConcurrentTasks"}, 10},
                                            {{"NumberOfConcurrentDownloads"}, 6},
                                            {{"NumberOfManualRetries"}, 1},
                                            {{"RequestTimeout"}, 60},
                                        });
    // Found when first asked for: a launch without a window never looks up a font.
    settings->registerComputedSetting({"ConsoleFont"}, [] { return QVariant(detectConsoleFont()); });
    registerGlobalSettingRows(settings, {
                                            {{"ConsoleFontSize"}, 10},
                                            {{"ConsoleMaxLines"}, 100000},
                                            {{"ConsoleOverflowStop"}, true},
                                        });
    configureLauncherLog(settings, context.logModel);

    registerGlobalSettingRows(
        settings, {
                      {{"InstanceDir"}, QString("instances")},
                      {{"CentralModsDir", "ModsDir"}, QString("mods")},
                      {{"IconsDir"}, QString("icons")},
                      {{"DownloadsDir"},
                       context.downloadsFolder ? *context.downloadsFolder
                                               : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)},
                      {{"DownloadsDirWatchRecursive"}, false},
                      {{"MoveModsFromDownloadsDir"}, false},
                      {{"SkinsDir"}, QString("skins")},
                      {{"JavaDir"}, QString("java")},
                      {{"JsonEditor"}, QString()},
                      {{"Language"}, QString("fr")},
                      {{"UseSystemLocale"}, false},
                      {{"ShowConsole"}, false},
                      {{"AutoCloseConsole"}, false},
                      {{"ShowConsoleOnError"}, true},
                      {{"LogPrePostOutput"}, true},
                      {{"LaunchMaximized", "MCWindowMaximize"}, false},
                      {{"MinecraftWinWidth", "MCWindowWidth"}, 854},
                      {{"MinecraftWinHeight", "MCWindowHeight"}, 480},
                      {{"ProxyType"}, QString("None")},
                      {{"ProxyAddr", "ProxyHostName"}, QString("127.0.0.1")},
                      {{"ProxyPort"}, 8080},
                      {{"ProxyUser", "ProxyUsername"}, QString()},
                      {{"ProxyPass", "ProxyPassword"}, QString()},
                      {{"MinMemAlloc", "MinMemoryAlloc"}, 512},
                  });
    const quint64 totalRam = context.totalRamMiB > 0 ? context.totalRamMiB : HardwareInfo::totalRamMiB();
    registerGlobalSettingRows(settings, {
                                            {{"MaxMemAlloc", "MaxMemoryAlloc"}, SysInfo::defaultMaxJvmMem(totalRam)},
                                            {{"PermGen"}, 128},
                                            {{"LowMemWarning"}, true},
                                            {{"JavaPath"}, QString()},
                                            {{"JavaSignature"}, QString()},
                                            {{"JavaArchitecture"}, QString()},
                                            {{"JavaRealArchitecture"}, QString()},
                                            {{"JavaVersion"}, QString()},
                                            {{"JavaVendor"}, QString()},
                                            {{"LastHostname"}, QString()},
                                            {{"JvmArgs"}, QString()},
                                            {{"IgnoreJavaCompatibility"}, false},
                                            {{"IgnoreJavaWizard"}, false},
                                        });
    // A user who had picked a Java program keeps automatic switching and download off unless set explicitly.
    const bool automaticJava = settings->get("JavaPath").toString().isEmpty();
    registerGlobalSettingRows(settings, {
                                            {{"AutomaticJavaSwitch"}, automaticJava},
                                            {{"AutomaticJavaDownload"}, automaticJava},
                                            {{"UserAskedAboutAutomaticJavaDownload"}, false},
                                            {{"OnlineFixes"}, false},
                                            {{"UseNativeOpenAL"}, false},
                                            {{"CustomOpenALPath"}, QString()},
                                            {{"UseNativeGLFW"}, false},
                                            {{"CustomGLFWPath"}, QString()},
                                            {{"EnableFeralGamemode"}, false},
                                            {{"EnableMangoHud"}, false},
                                            {{"UseDiscreteGpu"}, false},
                                            {{"UseZink"}, false},
                                            {{"ShowGameTime"}, true},
                                            {{"ShowGlobalGameTime"}, true},
                                            {{"RecordGameTime"}, true},
                                            {{"ShowGameTimeWithoutDays"}, false},
                                            {{"ModMetadataDisabled"}, false},
                                            {{"ModDependenciesDisabled"}, false},
                                            {{"SkipModpackUpdatePrompt"}, false},
                                            {{"ShowModIncompat"}, false},
                                            {{"LastOfflinePlayerName"}, QString()},
                                            {{"WrapperCommand"}, QString()},
                                            {{"PreLaunchCommand", "PreLaunchCmd"}, QString()},
                                            {{"PostExitCommand", "PostExitCmd"}, QString()},
                                            {{"TheCat"}, false},
                                            {{"CatOpacity"}, 100},
                                            {{"CatFit"}, QString("fit")},
                                            {{"StatusBarVisible"}, true},
                                            {{"ToolbarsLocked"}, false},
                                            {{"InstSortMode"}, QString("Name")},
                                            {{"InstRenamingMode"}, QString("AskEverytime")},
                                            {{"SelectedInstance"}, QString()},
                                            {{"QuillmereInstanceId"}, QString()},
                                            {{"QuillmereLocalMode"}, false},
                                            {{"QuillmereLocalState"}, QString()},
                                            {{"QuillmereMicrosoftDevTest"}, false},
                                            {{"QuillmerePackVersion"}, QString()},
                                            {{"QuillmerePackHash"}, QString()},
                                            {{"QuillmereJoinOnPlay"}, false},
                                        });
    for (const char* windowState :
         {"MainWindowState", "MainWindowGeometry", "ConsoleWindowState", "ConsoleWindowGeometry", "SettingsGeometry",
          "PagedGeometry", "NewInstanceGeometry", "UpdateDialogGeometry", "NewsGeometry", "ModDownloadGeometry",
          "RPDownloadGeometry", "TPDownloadGeometry", "ShaderDownloadGeometry", "DataPackDownloadGeometry",
          "WorldManagementGeometry"})
        settings->registerSetting(windowState, QString());
    registerGlobalSettingRows(settings, {
                                            {{"PastebinURL"}, QString()},
                                            {{"PastebinType"}, 3},
                                            {{"PastebinCustomAPIBase"}, QString()},
                                        });
    migratePasteService(settings, context.pasteType0DefaultBase);

    settings->registerSetting("MetaURLOverride", QString());
    checkUrlOverride(settings, "MetaURLOverride");
    settings->registerSetting({"ResourceURLOverride", "ResourceURL"}, QString());
    checkUrlOverride(settings, "ResourceURLOverride");
    settings->registerSetting("LegacyFMLLibsURLOverride", QString());
    checkUrlOverride(settings, "LegacyFMLLibsURLOverride");
    // Hidden: it points the translation downloads at another server.
    settings->registerSetting("TranslationsURLOverride", QString());
    checkUrlOverride(settings, "TranslationsURLOverride");
    settings->registerSetting("NewsFeedURLOverride", QString());
    checkUrlOverride(settings, "NewsFeedURLOverride");
    // Hidden: they point each platform's client, and its key with it, at another server.
    for (const auto& platform : platforms) {
        const QString id = platform->apiUrlOverrideSetting();
        if (id.isEmpty())
            continue;
        settings->registerSetting(id, QString());
        checkUrlOverride(settings, id);
    }
    // Hidden: it points the Technic pack browser at another server.
    settings->registerSetting("TechnicAPIURLOverride", QString());
    checkUrlOverride(settings, "TechnicAPIURLOverride");
    // Hidden: it points the legacy FTB pack lists, logos and archives at another server.
    settings->registerSetting(LegacyFTB::cdnUrlOverride, QString());
    checkUrlOverride(settings, LegacyFTB::cdnUrlOverride);
    // Hidden: they point the ATLauncher pack downloads and API at other servers.
    for (const SettingKey<QString>* atlOverride : {&ATLauncher::downloadUrlOverride, &ATLauncher::apiUrlOverride}) {
        atlOverride->registerOn(*settings);
        checkUrlOverride(settings, atlOverride->name());
    }
    // Hidden: it points the FTB pack browser and installer at another server.
    FTB::apiUrlOverride.registerOn(*settings);
    checkUrlOverride(settings, FTB::apiUrlOverride.name());
    // Hidden: they point the Microsoft sign-in at other servers.
    for (const char* signInOverride :
         {"MicrosoftLoginURLOverride", "XboxUserAuthURLOverride", "XboxXstsURLOverride", "GameServicesURLOverride"}) {
        settings->registerSetting(signInOverride, QString());
        checkUrlOverride(settings, signInOverride);
    }
    // Hidden: it points the skin imports' profile look-ups at another session server.
    settings->registerSetting("SessionServerURLOverride", QString());
    checkUrlOverride(settings, "SessionServerURLOverride");
    // Hidden: it points the community session and pack at another site.
    settings->registerSetting("QuillmereSiteURLOverride", QString());
    checkUrlOverride(settings, "QuillmereSiteURLOverride");
    // Hidden: it points the community's player faces at another rendering service.
    settings->registerSetting("QuillmereFaceURLOverride", QString());
    checkUrlOverride(settings, "QuillmereFaceURLOverride");

    registerGlobalSettingRows(settings, {
                                            {{"CloseAfterLaunch"}, false},
                                            {{"QuitAfterGameStop"}, false},
                                            {{"Env"}, QString("{}")},
                                            {{"MSAClientIDOverride"}, QString()},
                                            {{"FallbackMRBlockedMods"}, true},
                                            {{"UserAgentOverride"}, QString()},
                                            {{"FTBAppInstancesPath"}, QString()},
                                            {{"TechnicClientID"}, QString()},
                                        });
    for (const auto& platform : platforms) {
        if (const QStringList secret = platform->secretSetting(); !secret.isEmpty())
            settings->registerSetting(secret, QString());
    }
    settings->sealClearSecrets();
    settings->resumeSave();
}
