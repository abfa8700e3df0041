#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "modpacks/atlauncher/ATLUserInteractionSupport.h"

class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

// Answers an ATLauncher install's questions with modal dialogs parented to the page that started it.
class AtlUserInteractionSupportImpl final : public QObject, public ATLauncher::UserInteractionSupport
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AtlUserInteractionSupportImpl)
public:
    // `net` and `settings` (may be null) serve the share codes of the optional mods and outlive the object.
    AtlUserInteractionSupportImpl(QWidget* parent, const Net::Context& net, const SettingsObject* settings);

    QString chooseVersion(std::shared_ptr<Meta::VersionList> versions, QString minecraftVersion) override;
    std::optional<QStringList> chooseOptionalMods(const ATLauncher::PackVersion& version,
                                                  QList<ATLauncher::VersionMod> mods) override;
    void displayMessage(QString message) override;

private:
    // The page may be gone while an install still runs; the dialogs then have no parent.
    QPointer<QWidget> m_parent;
    const Net::Context& m_net;
    const SettingsObject* m_settings;
};
