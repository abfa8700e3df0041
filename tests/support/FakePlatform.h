#pragma once

#include <QJsonObject>
#include <QString>
#include <utility>

#include "modplatform/ManagedPackFormat.h"
#include "modplatform/Platform.h"

// A third mod platform, served by a loopback server: a test registers it with one line and every task that walks
// the registered platforms uses it. Its API is small JSON:
//   GET  /lookup?hashes=h1,h2      {"h1": version, ...} for the SHA-1 digests it knows
//   GET  /project/<id>             project              GET /projects?ids=a,b   [project, ...]
//   GET  /project/<id>/versions    [version, ...]
// project: {"id", "slug", "title"}; version: {"id", "project", "file", "url", "sha1", "date", "requires": [ids]}.
// Records go into an [update.fakeplatform] section with "project" and "version". Its project pages, of every type,
// are "fake.test/addon/<slug>".
class FakePlatform final : public ModPlatform::Platform
{
public:
    static constexpr ModPlatform::ResourceProvider byte = ModPlatform::ResourceProvider(7);
    static constexpr const char* name = "fakeplatform";

    // Every request goes below `baseUrl` (no trailing slash), unless a context registered another base.
    explicit FakePlatform(QString baseUrl, ModPlatform::ResourceProvider provider = byte, const char* id = name)
        : m_baseUrl(std::move(baseUrl)), m_provider(provider), m_id(id)
    {}

    ModPlatform::ResourceProvider provider() const override { return m_provider; }
    const char* id() const override { return m_id; }
    QString readableName() const override { return QStringLiteral("Fake Platform"); }
    QStringList hashTypes() const override { return {"sha1"}; }
    QString projectUrl(const QVariant& projectId) const override { return m_baseUrl + "/page/" + projectId.toString(); }

    QString apiUrlOverrideSetting() const override { return {}; }
    QStringList secretSetting() const override { return m_secretSetting; }
    void setSecretSetting(QStringList names) { m_secretSetting = std::move(names); }
    void registerHosts(Net::Context& context, const SettingsObject* settings) const override;
    std::shared_ptr<ResourceAPI> createClient(const Net::Context& net) const override;

    QString lookupHashType() const override { return QStringLiteral("sha1"); }
    std::optional<QString> lookupKey(const QString& key) const override;
    std::pair<Task::Ptr, QByteArray*> lookupVersions(const Net::Context& net, const QStringList& keys) const override;
    QMap<QString, ModPlatform::IndexedVersion> readLookupVersions(const QJsonDocument& document,
                                                                  const QStringList& keys,
                                                                  QStringList* unknown) const override;
    int lookupProjectBatch() const override { return 2; }
    QList<ModPlatform::LookedUpProject> readLookupProjects(const QJsonDocument& document, bool single) const override;

    QString iconName() const override { return QStringLiteral("fake"); }
    QString metaEntryBase() const override { return m_metaEntryBase; }
    bool servesModsFor(ModPlatform::ModLoaderTypes) const override { return true; }
    // Without a bit set the fake needs no capability.
    int requiredCapability() const override { return m_capability; }
    bool hasRequiredKey(const SettingsObject*) const override { return m_keyThere; }
    // Without a format set the fake's packs get the generic page.
    const ModPlatform::ManagedPackFormat* managedPack() const override
    {
        return m_managedPack ? &*m_managedPack : nullptr;
    }
    void setManagedPack(ModPlatform::ManagedPackFormat format) { m_managedPack = std::move(format); }
    void setRequiredCapability(int bit, bool keyThere)
    {
        m_capability = bit;
        m_keyThere = keyThere;
    }
    QStringList projectLinkPatterns(ModPlatform::ResourceType type) const override;

    UpdateSection updateSection() const override { return {"project", "version", false}; }
    // Offers the newest of a project's versions when it is not the installed one.
    shared_qobject_ptr<CheckUpdateTask> createUpdateCheck(const UpdateCheckArgs& args) const override;
    bool dependsOnVersions() const override { return false; }
    // Without a format set the fake offers no pack export; with one, its export writes the request's name and
    // summary, a line each, to the output.
    std::optional<ModPlatform::PackExportFormat> packExportFormat() const override { return m_exportFormat; }
    void setPackExportFormat(ModPlatform::PackExportFormat format) { m_exportFormat = std::move(format); }
    void setMetaEntryBase(QString base) { m_metaEntryBase = std::move(base); }
    Task::Ptr createPackExport(const ModPlatform::PackExportRequest& request, const Net::Context& net) const override;
    bool sendsHtml() const override { return m_sendsHtml; }
    void setSendsHtml(bool html) { m_sendsHtml = html; }

    // The JSON of a project and of a version, as the fake's replies carry them.
    static QJsonObject project(const QString& id, const QString& slug, const QString& title);
    static QJsonObject version(const QString& id,
                               const QString& projectId,
                               const QString& file,
                               const QString& sha1,
                               const QString& url = {},
                               const QStringList& required = {});

private:
    QString m_baseUrl;
    ModPlatform::ResourceProvider m_provider;
    QString m_metaEntryBase = QStringLiteral("FakeMods");
    const char* m_id;
    QStringList m_secretSetting;
    bool m_sendsHtml = false;
    std::optional<ModPlatform::ManagedPackFormat> m_managedPack;
    int m_capability = 0;
    bool m_keyThere = true;
    std::optional<ModPlatform::PackExportFormat> m_exportFormat;
};
