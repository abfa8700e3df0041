#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <QStringList>

#include "modpacks/atlauncher/ATLPackManifest.h"
#include "net/NetJob.h"

class QWidget;
class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

// The optional mods of an ATLauncher pack version as checkable rows: one mod of a group at a time, the
// mods a chosen mod depends on come with it, and a warning is confirmed before its mod is enabled. A share
// code loads a published selection from the ATLauncher API.
class AtlOptionalModListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AtlOptionalModListModel)
public:
    enum Column { EnabledColumn = 0, NameColumn, DescriptionColumn };

    // `net` outlives the model; `settings` gives the API address override and may be null. Warnings are
    // asked in boxes over `parent`.
    AtlOptionalModListModel(QWidget* parent,
                            const Net::Context& net,
                            const SettingsObject* settings,
                            const ATLauncher::PackVersion& version,
                            QList<ATLauncher::VersionMod> mods);
    ~AtlOptionalModListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The names of the chosen mods, in row order.
    QStringList getResult() const;

    void toggleMod(const ATLauncher::VersionMod& mod, int row);
    void setMod(const ATLauncher::VersionMod& mod, int row, bool enable, bool notify);

    void useShareCode(const QString& code);
    // The running share-code request, else null.
    NetJob::Ptr activeShareCodeRequest() const { return m_jobPtr; }

public Q_SLOTS:
    void selectRecommended();
    void clearAll();

private Q_SLOTS:
    void shareCodeSuccess(QByteArray* reply);
    void shareCodeFailure(const QString& reason);

private:
    void notifyAllChecks();

    QWidget* m_parent;
    const Net::Context& m_net;
    const SettingsObject* m_settings;
    NetJob::Ptr m_jobPtr;
    ATLauncher::PackVersion m_version;
    QList<ATLauncher::VersionMod> m_mods;
    QHash<QString, bool> m_selection;
    QHash<QString, int> m_index;
    QHash<QString, QStringList> m_dependents;
};
