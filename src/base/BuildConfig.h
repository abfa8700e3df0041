#pragma once

#include <QString>
#include <QStringList>

// Constants fixed when the launcher is built. The one instance is the global BuildConfig.
class Config
{
public:
    // Source-control identity as compiled in; the constructor derives the channel from it.
    struct SourceControl
    {
        QString commit;
        QString tag;
        QString refspec;
    };

    Config();
    explicit Config(const SourceControl& compiled);

    QString versionString() const;
    QString printableVersionString() const;
    QString compilerID() const;
    QString systemID() const;

    QString applicationName = "QuillmereLauncher";
    QString binaryName = "quillmere-launcher";
    QString displayName = "Quillmere Launcher";
    QString legalNotice;
    QString organisationDomain;
    QString settingsFileName = "quillmere-launcher.cfg";
    QString sourceRepositoryUrl;
    QString desktopFileName;
    QString environmentPrefix = "QUILLMERELAUNCHER";

    int versionMajor = 0;
    int versionMinor = 0;
    int versionPatch = 0;
    QString buildChannel;
    bool javaDownloadsEnabled = true;

    QString buildPlatform;
    QString buildArtifact;
    QString buildDate = "2026-11-30";
    QString compilerName;
    QString compilerVersion;
    QString systemName;
    QString systemVersion;
    QString systemProcessor;
    QString updateSignaturePublicKey;
    QString userAgent;

    QString gitCommit;
    QString gitTag;
    QString gitRefspec;

    QString newsFeedUrl;
    QString wikiUrl;
    QString helpUrlTemplate;
    QString loginRedirectUrl;
    QString imgurClientId;
    QString msaClientId;
    QString metaUrl;
    QString glfwLibraryName = "libglfw.so";
    QString openalLibraryName = "libopenal.so";
    QString bugTrackerUrl;
    QString translationsPageUrl;
    QString matrixUrl;
    QString discordUrl;
    QString redditUrl;
    QString assetsBaseUrl = "https://resources.download.minecraft.net/";
    QString librariesBaseUrl = "https://libraries.minecraft.net/";
    // Services of the Microsoft sign-in; each has a hidden settings override.
    QString microsoftLoginUrl = "https://login.microsoftonline.com";
    QString xboxUserAuthUrl = "https://user.auth.xboxlive.com";
    QString xboxXstsUrl = "https://xsts.auth.xboxlive.com";
    QString gameServicesUrl = "https://api.minecraftservices.com";
    // Skin and cape images; stored addresses of this host in plain http are upgraded to https.
    QString textureHost = "textures.minecraft.net";
    // The game's session service, looked up (not contacted) by the launch's service check.
    QString sessionServerHost = "sessionserver.mojang.com";
    // The session service's profiles of other players; a hidden settings override points elsewhere.
    QString sessionServerUrl = "https://sessionserver.mojang.com";
    // Hosts of the asset indexes that old version files name only by id.
    QString gameMetaHostUrl = "https://launchermeta.mojang.com";
    QString legacyAssetStoreUrl = "https://s3.amazonaws.com";
    QString imgurBaseUrl = "https://api.imgur.com/3/";
    QString fmlLibsBaseUrl;
    QString translationsBaseUrl;
    QString ftbApiBaseUrl = "https://api.feed-the-beast.com/v1/modpacks/public";
    QString legacyFtbCdnBaseUrl = "https://dist.creeper.host/FTB2/";
    QString atlauncherDownloadBaseUrl = "https://download.nodecdn.net/containers/atl/";
    QString atlauncherApiBaseUrl = "https://api.atlauncher.com/v1/";
    QString technicApiBaseUrl = "https://api.technicpack.net/";
    QString technicApiBuild = "orvidex";
    QString modrinthStagingUrl = "https://staging-api.modrinth.com/v2";
    QString modrinthProductionUrl = "https://api.modrinth.com/v2";
    QStringList trustedDownloadHosts = {"cdn.modrinth.com", "github.com", "raw.githubusercontent.com", "gitlab.com"};
    QString modrinthCdnHost = "cdn.modrinth.com";
    // The public web sites that project and author pages link to.
    QString modrinthSiteUrl = "https://modrinth.com";
    QString curseForgeSiteUrl = "https://www.curseforge.com";
    QString curseForgeApiBaseUrl = "https://api.curseforge.com/v1";
};

extern const Config BuildConfig;
