/*
 * Declares the Modrinth implementation of the Platform interface. Fixed answers are given inline,
 * and the ones that take work are defined in the source file. The digest list is shared:
 * hashTypes, lookupHashType and the version reader draw on digests(), so its order decides which
 * hash is looked up and which is tried first after the caller's own.
 */
#pragma once

#include "modplatform/Platform.h"

namespace ModPlatform {
class ModrinthPlatform final : public Platform
{
public:
    ResourceProvider provider() const override { return ResourceProvider::MODRINTH; }
    // Metadata files carry this id as the name of their update section and are matched to the
    // platform by it on reading, so a changed value would leave existing records without a
    // provider.
    const char* id() const override { return "modrinth"; }
    QString readableName() const override { return QStringLiteral("Modrinth"); }
    QStringList hashTypes() const override { return digests(); }
    // What hashTypes() gives, for Modrinth's own readers and checks, which need no registry to know it.
    static QStringList digests() { return {"sha512", "sha1"}; }
    QString projectUrl(const QVariant& projectId) const override;

    QString apiUrlOverrideSetting() const override { return QStringLiteral("ModrinthAPIURLOverride"); }
    QStringList secretSetting() const override { return {"ModrinthToken"}; }
    SecretField secretField() const override;
    QList<OverrideDep> overrideDeps() const override;
    const ManagedPackFormat* managedPack() const override;
    void registerHosts(Net::Context& context, const SettingsObject* settings) const override;
    std::shared_ptr<ResourceAPI> createClient(const Net::Context& net) const override;

    // Files are known by their SHA-512, as 128 hexadecimal digits.
    QString lookupHashType() const override { return hashTypes().first(); }
    // Gives no value for a text that cannot be such a digest, else the digest in lower case.
    std::optional<QString> lookupKey(const QString& key) const override;
    std::pair<Task::Ptr, QByteArray*> lookupVersions(const Net::Context& net, const QStringList& keys) const override;
    // Here unknown may be null; otherwise keys without a readable answer are appended to it.
    QMap<QString, IndexedVersion> readLookupVersions(const QJsonDocument& document,
                                                     const QStringList& keys,
                                                     QStringList* unknown) const override;
    int lookupProjectBatch() const override { return addressProjectBatch; }
    QList<LookedUpProject> readLookupProjects(const QJsonDocument& document, bool single) const override;

    shared_qobject_ptr<CheckUpdateTask> createUpdateCheck(const UpdateCheckArgs& args) const override;
    std::optional<PackExportFormat> packExportFormat() const override;
    Task::Ptr createPackExport(const PackExportRequest& request, const Net::Context& net) const override;

    QString iconName() const override { return QStringLiteral("modrinth"); }
    QString metaEntryBase() const override { return QStringLiteral("ModrinthPacks"); }
    bool servesModsFor(ModLoaderTypes loaders) const override;
    bool extendedModFilter() const override { return true; }
    std::pair<Task::Ptr, QByteArray*> modCategories(const Net::Context& net) const override;
    QList<Category> readModCategories(const QByteArray& reply) const override;
    QStringList projectLinkPatterns(ResourceType type) const override;

    // Modrinth ids are texts, hence false for numeric ids: the metadata reader and writer then
    // treat both entries as strings, and a record with either one empty is not written.
    UpdateSection updateSection() const override { return {"mod-id", "version", false}; }

    bool dependsOnVersions() const override { return true; }
};
}  // namespace ModPlatform
