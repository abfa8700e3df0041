/*
 * Describes CurseForge to code that knows only the Platform interface. The inline methods answer
 * with fixed names, setting keys and traits; others make requests or read the replies, in pairs
 * such as lookupVersions with readLookupVersions and lookUpLinkedFile with readLinkedFile. A
 * request method returns a job with the buffer for its answer, and the job is null when no request
 * could be made, so callers test it first. No member holds data, so one object can serve different
 * network contexts.
 */
#pragma once

#include <limits>

#include "modplatform/Platform.h"

namespace ModPlatform {
class FlamePlatform final : public Platform
{
public:
    ResourceProvider provider() const override { return ResourceProvider::FLAME; }
    const char* id() const override { return "curseforge"; }
    QString readableName() const override { return QStringLiteral("CurseForge"); }
    QStringList hashTypes() const override { return {"sha1", "md5", "murmur2"}; }
    QString projectUrl(const QVariant& projectId) const override { return projectPage(projectId); }
    // What projectUrl() gives, for CurseForge's own exports, which need no registry to know it.
    static QString projectPage(const QVariant& projectId);

    // Flame::Hosts::fromSettings reads this setting through its own literal, so a rename has to be
    // made in both places.
    QString apiUrlOverrideSetting() const override { return QStringLiteral("FlameAPIURLOverride"); }
    // The first name is the one Flame::apiKey reads, again through a literal of its own.
    QStringList secretSetting() const override { return {"FlameKeyOverride", "CFKeyOverride"}; }
    SecretField secretField() const override;
    QList<OverrideDep> overrideDeps() const override;
    const ManagedPackFormat* managedPack() const override;
    void registerHosts(Net::Context& context, const SettingsObject* settings) const override;
    std::shared_ptr<ResourceAPI> createClient(const Net::Context& net) const override;

    // Files are known by their fingerprint, a 32-bit MurmurHash2 in decimal.
    QString lookupHashType() const override { return QStringLiteral("murmur2"); }
    // Use the returned text as the key, not the input: replies are matched against the plain
    // decimal form.
    std::optional<QString> lookupKey(const QString& key) const override;
    std::pair<Task::Ptr, QByteArray*> lookupVersions(const Net::Context& net, const QStringList& keys) const override;
    // `unknown` is left untouched, so an empty list there does not mean that all keys were found.
    QMap<QString, IndexedVersion> readLookupVersions(const QJsonDocument& document,
                                                     const QStringList& keys,
                                                     QStringList* unknown) const override;
    // The ids go into the request's body.
    int lookupProjectBatch() const override { return std::numeric_limits<int>::max(); }
    // `single` must fit the request: a reply holding one project fails to read as a list, and the
    // other way round, which gives an empty result.
    QList<LookedUpProject> readLookupProjects(const QJsonDocument& document, bool single) const override;

    shared_qobject_ptr<CheckUpdateTask> createUpdateCheck(const UpdateCheckArgs& args) const override;
    std::optional<PackExportFormat> packExportFormat() const override;
    Task::Ptr createPackExport(const PackExportRequest& request, const Net::Context& net) const override;

    QString iconName() const override { return QStringLiteral("flame"); }
    QString metaEntryBase() const override { return QStringLiteral("FlameMods"); }
    QString debugName() const override { return QStringLiteral("Flame"); }
    // The launcher's capability bit of an available CurseForge key.
    int requiredCapability() const override { return 2; }
    bool hasRequiredKey(const SettingsObject* settings) const override;
    bool servesModsFor(ModLoaderTypes loaders) const override;
    std::pair<Task::Ptr, QByteArray*> modCategories(const Net::Context& net) const override;
    QList<Category> readModCategories(const QByteArray& reply) const override;
    QStringList projectLinkPatterns(ResourceType type) const override;
    // Unwraps the relative redirect links ("?remoteUrl=…") of the descriptions.
    QUrl followedLink(const QUrl& link) const override;
    QString fileLinkScheme() const override { return QStringLiteral("curseforge"); }
    // The job's answer is meant for readLinkedFile, which expects the file object under "data".
    std::pair<Task::Ptr, QByteArray*> lookUpLinkedFile(const Net::Context& net, const LinkedFile& file) const override;
    std::optional<IndexedVersion> readLinkedFile(const QByteArray& reply, QString* error) const override;

    UpdateSection updateSection() const override { return {"project-id", "file-id", true}; }
    // The readers for look-ups and linked files take their content from the reply's "data" member.
    bool wrapsRepliesInData() const override { return true; }
    bool sendsHtml() const override { return true; }
    bool searchesOneGameVersion() const override { return true; }
    // CurseForge hands out files by project and file id, to those it allows.
    QString downloadMode() const override { return QStringLiteral("metadata:curseforge"); }
};
}  // namespace ModPlatform
