#pragma once

#include <QList>
#include <QString>

#include "modpacks/PackRecordList.h"
#include "modpacks/ftbapp/FTBAppInstance.h"
#include "settings/SettingKey.h"

class SettingsObject;

namespace FTBImportAPP {

// The folder the player chose for FTB App instances; scanned before the FTB App's own.
inline const SettingKey<QString> instancesPathSetting{"FTBAppInstancesPath"};

// The FTB App instances found on this computer: those in the chosen folder, then those in the FTB App's
// own instance folder, each folder once.
class ListModel final : public Modpacks::PackRecordList<FTBImportAPP::Modpack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListModel)
public:
    // `settings` (the launcher's, may be null) keeps the chosen folder and outlives the model.
    explicit ListModel(SettingsObject* settings, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;

    // Scans both folders again.
    void update();
    // Keeps `path` as the chosen folder and rescans.
    void setPath(const QString& path);
    // The chosen folder, else the FTB App's own.
    QString getUserPath() const;

private:
    void scanFolder(const QString& folder);

    SettingsObject* m_settings;
    const QString m_dynamicPath;
};

}  // namespace FTBImportAPP
