#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

#include "modpacks/atlauncher/ATLPackManifest.h"

class AtlOptionalModListModel;
class SettingsObject;
namespace Net {
class Context;
}  // namespace Net
namespace Ui {
class AtlOptionalModDialog;
}

// Lets the player pick the optional mods of an ATLauncher pack version before it is installed.
class AtlOptionalModDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AtlOptionalModDialog)
public:
    AtlOptionalModDialog(QWidget* parent,
                         const Net::Context& net,
                         const SettingsObject* settings,
                         const ATLauncher::PackVersion& version,
                         QList<ATLauncher::VersionMod> mods);
    ~AtlOptionalModDialog() override;

    // The chosen mods, in row order; read after the dialog was accepted.
    QStringList getResult() const;
    AtlOptionalModListModel* model() const { return m_model; }

public Q_SLOTS:
    void useShareCode();

private:
    std::unique_ptr<Ui::AtlOptionalModDialog> ui;
    AtlOptionalModListModel* m_model;
};
