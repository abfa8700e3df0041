#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "modpacks/PackServices.h"
#include "modplatform/ModIndex.h"
#include "modplatform/ResourceAPI.h"
#include "tasks/Task.h"
#include "ui/framework/BasePage.h"

class BaseInstance;
class InstanceTask;
class ManagedPackHost;

namespace Ui {
class ManagedPackPage;
}

// The instance page of a pack installed from a platform: what was installed, what the platform offers now
// with its changelog, and an in-place update to a listed version, an address or a chosen archive. The
// platform variants fill in the version list; every update runs the pack import against this instance.
class ManagedPackPage : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManagedPackPage)
public:
    // What an update needs: the import's services (with the instance list that stages and commits the
    // instance) and the application's capability flags. Nothing is owned; all of it outlives the page.
    struct Services
    {
        PackServices packs;
        int capabilities = 0;
    };

    // The variant for `type`: the page of the platform whose packs have that type (among the offered platforms,
    // or the built-in ones without any) when the capability it needs is there, else the generic page, which is
    // never listed. The caller owns the page.
    static ManagedPackPage* createPage(BaseInstance* instance,
                                       const QString& type,
                                       const Services& services,
                                       QWidget* parent = nullptr);

    ManagedPackPage(BaseInstance* instance, ManagedPackHost* host, const Services& services, QWidget* parent);
    ~ManagedPackPage() override;

    QString displayName() const override;
    QIcon icon() const override;
    QString helpPage() const override { return QString(); }
    QString id() const override { return "managed_pack"; }
    bool shouldDisplay() const override;
    void openedImpl() override;
    bool apply() override { return true; }
    void retranslate() override;

    // The window that shows the page; it is closed after a successful update.
    void setHost(ManagedPackHost* host) { m_host = host; }

    virtual void parseManagedPack() {}
    virtual QString url() const { return QString(); }

    // Where a changelog link leads, if anywhere: a web address as it is, or the web address a relative
    // redirect link carries in its "remoteUrl" item.
    static std::optional<QUrl> changelogLinkTarget(const QUrl& link);
    // The instance's name after an update from `storedVersion` to `newVersion`: the stored version's text
    // in the name becomes the new one.
    static QString renamedForVersion(const QString& name, const QString& storedVersion, const QString& newVersion);

public Q_SLOTS:
    virtual void suggestVersion();
    virtual void update() {}
    virtual void updateFromFile() {}
    void setFailState();

protected:
    // The version list of the platform form: fetched once until a reload, newest first and selected, the
    // installed one marked. `job` and `pack` are the variant's own.
    void fetchVersions(const std::shared_ptr<const ResourceAPI>& api,
                       Task::Ptr& job,
                       ModPlatform::IndexedPack::Ptr& pack,
                       std::function<bool(const ModPlatform::IndexedVersion&)> isInstalled);
    // The update through the pack import, staged over this instance.
    // `target` names the version the update goes to in what the player is told.
    void updatePack(const QUrl& url,
                    bool trustedSource,
                    const QString& versionId,
                    const QString& versionName,
                    const QString& target = QString());
    struct UpdateEnd
    {
        // Reported: the player has been told already (aborted, asked whether to try again, or refused early).
        enum class Kind { Succeeded, Failed, Reported };
        Kind kind;
        QString reason;
    };
    UpdateEnd runUpdateTask(InstanceTask* task);
    void onUpdateTaskCompleted(const UpdateEnd& end, const QString& target) const;
    // The update of the platform form to the version chosen in the drop-down; the Modrinth page names the
    // instance after it.
    void updateToChosenVersion(const ModPlatform::IndexedPack::Ptr& pack, bool namedAfterVersion);
    // The archive the player picks for an update, else empty.
    QString chooseUpdateFile(const QString& filter);
    // The version the drop-down shows, if the list has it.
    const ModPlatform::IndexedVersion* chosenVersion(const ModPlatform::IndexedPack::Ptr& pack) const;

    ManagedPackHost* m_host = nullptr;
    std::unique_ptr<Ui::ManagedPackPage> ui;
    BaseInstance* m_instance;
    bool m_loaded = false;
    Services m_services;

private:
    quint64 m_fetchGeneration = 0;
};
