#pragma once

#include "ui/framework/BasePage.h"
#include "ui/widgets/VersionSelectWidget.h"
#include "util/Version.h"

class PackProfile;
namespace Meta {
class Index;
}  // namespace Meta

// One mod loader's page of the loader install dialog: the versions of the loader's package that suit the
// instance's game version, the installed one preselected.
class InstallLoaderPage final : public VersionSelectWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallLoaderPage)
public:
    // A set `oldestVersion` hides every version from games below it; `profile` is not owned.
    InstallLoaderPage(const QString& id,
                      const QString& iconName,
                      const QString& name,
                      const Version& oldestVersion,
                      PackProfile* profile);

    QString id() const override { return m_id; }
    QString displayName() const override { return m_name; }
    QIcon icon() const override;
    // The list is bound on the first opening only.
    void openedImpl() override;
    void setParentContainer(BasePageContainer* container) override;

private:
    const QString m_id;
    const QString m_iconName;
    const QString m_name;
    // The profile's package index, which outlives the dialog.
    Meta::Index* const m_index;
    bool m_loaded = false;
};
