#pragma once

#include <QIcon>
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
// own instance folder, each folder once. The folders are read on the pool; the rows shown stay until a scan
// lands, and only the latest scan asked for lands.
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
    // The chosen folder, else the FTB App's own once a scan has read its settings.
    QString getUserPath() const;

Q_SIGNALS:
    // The rows of the latest scan are shown.
    void scanned();

private:
    struct Scan
    {
        QString dynamicPath;
        QList<Modpack> packs;
    };
    // On the pool.
    static Scan scanFolders(const QString& chosen);
    static void scanFolder(const QString& folder, QList<Modpack>& packs);
    void show(Scan scan);

    SettingsObject* m_settings;
    QString m_dynamicPath;
    // One per row, made here from the record's picture.
    QList<QIcon> m_icons;
    quint64 m_generation = 0;
};

}  // namespace FTBImportAPP
