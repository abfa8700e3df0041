/*
 * Fills one global constant object with the launcher's build-time values, most of them from
 * preprocessor macros. The default constructor hands the compiled source-control strings to the
 * second one, which copies the macros, builds the site addresses and then settles the release
 * channel. The version and system strings are assembled on demand from those fields. Static
 * objects in other source files may be constructed earlier, so their constructors must not read
 * it.
 */
#include "BuildConfig.h"

#include "BuildConfigValues.h"

const Config BuildConfig;

Config::Config() : Config(SourceControl{QUILL_GIT_COMMIT, QUILL_GIT_TAG, QUILL_GIT_REFSPEC}) {}

Config::Config(const SourceControl& compiled)
{
    const QString site = QStringLiteral("https://" QUILL_SITE_HOST);

    versionMajor = QUILL_VERSION_MAJOR;
    versionMinor = QUILL_VERSION_MINOR;
    versionPatch = QUILL_VERSION_PATCH;

    legalNotice = QStringLiteral("© 2025-2026 Quillmere Launcher contributors\n"
                                 "© 2024-2025 Quillmere community\n"
                                 "© 2023-2024 Quillmere founders");
    organisationDomain = QStringLiteral(QUILL_SITE_HOST);
    sourceRepositoryUrl = site + "/source/launcher";
    const QStringList domainParts = organisationDomain.split('.');
    QStringList reversed(domainParts.crbegin(), domainParts.crend());
    // Host labels in reverse order: example.org gives org.example.launcher.
    desktopFileName = reversed.join('.') + ".launcher";

    buildPlatform = QStringLiteral(QUILL_BUILD_PLATFORM);
    compilerName = QStringLiteral(QUILL_COMPILER_NAME);
    compilerVersion = QStringLiteral(QUILL_COMPILER_VERSION);
    systemName = QStringLiteral(QUILL_SYSTEM_NAME);
    systemVersion = QStringLiteral(QUILL_SYSTEM_VERSION);
    systemProcessor = QStringLiteral(QUILL_SYSTEM_PROCESSOR);
    updateSignaturePublicKey = QStringLiteral(QUILL_UPDATE_PUBLIC_KEY);
    msaClientId = QStringLiteral(QUILL_MSA_CLIENT_ID);
    // Needs the three version numbers set above; applicationName already holds its default from
    // the class.
    userAgent = applicationName + '/' + versionString();

    wikiUrl = site + "/wiki";
    helpUrlTemplate = site + "/wiki/help-pages/%1";
    metaUrl = "https://meta." QUILL_SITE_HOST "/v1/";
    fmlLibsBaseUrl = "https://files." QUILL_SITE_HOST "/fmllibs/";
    translationsBaseUrl = "https://i18n." QUILL_SITE_HOST "/";
    translationsPageUrl = "https://i18n." QUILL_SITE_HOST "/contribute";
    // Must follow the assignment of sourceRepositoryUrl, or only "/issues" would remain.
    bugTrackerUrl = sourceRepositoryUrl + "/issues";
    discordUrl = site + "/communaute";

    gitCommit = compiled.commit;
    gitTag = compiled.tag;
    gitRefspec = compiled.refspec;

    // Builds without usable source-control data count as stable builds of the plain version.
    if (gitRefspec.isEmpty() || gitRefspec == "GITDIR-NOTFOUND" || gitTag == "GITDIR-NOTFOUND" ||
        gitTag == "GIT-NOTFOUND") {
        gitRefspec = "refs/heads/stable";
        // A tag equal to the version keeps printableVersionString() free of a suffix.
        gitTag = versionString();
        gitCommit.clear();
    }

    // refs/heads/develop gives "develop"; any other ref, such as a tag, gives the commit's first
    // eight characters.
    if (gitRefspec.startsWith("refs/heads/"))
        buildChannel = QString(gitRefspec).remove("refs/heads/");
    else if (!gitCommit.isEmpty())
        buildChannel = gitCommit.left(8);
    else
        buildChannel = "unknown";
}

QString Config::versionString() const
{
    return QString("%1.%2.%3").arg(versionMajor).arg(versionMinor).arg(versionPatch);
}

QString Config::printableVersionString() const
{
    const QString version = versionString();
    if (buildChannel == "stable")
        return version;
    if (gitTag == version || gitTag == "v" + version)
        return version;
    // Version 1.2.3 on channel develop, without a matching tag, reads 1.2.3-develop.
    return version + "-" + buildChannel;
}

QString Config::compilerID() const
{
    if (compilerVersion.isEmpty())
        return compilerName;
    // Both values go in through one arg() call, so a percent sign in the name is not taken for a
    // placeholder.
    return QString("%1 - %2").arg(compilerName, compilerVersion);
}

QString Config::systemID() const
{
    return QString("%1 %2 %3").arg(systemName, systemVersion, systemProcessor);
}
