#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

#include "ui/resourcepages/LocalResourceImporter.h"

class InstanceActions;
class MainWindowHost;
class QWidget;

// Handles the files and links handed to the launcher from outside, each on its own: sign-in replies,
// links to a platform's files, import links (after the player confirms), web links and local files. Resources
// go into an instance the player picks; anything else opens the new-instance dialog on its import page.
class DroppedUrlHandler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DroppedUrlHandler)
public:
    // `window` parents the dialogs and boxes; `actions` opens the new-instance dialog.
    DroppedUrlHandler(MainWindowHost* host, QWidget* window, InstanceActions* actions);

    void process(const QList<QUrl>& urls);

private:
    void processOne(const QUrl& url);
    // A linked platform file: where it is fetched from and the platform's record of it.
    struct LinkedFile
    {
        QUrl download;
        LocalResourceImporter::Record record;
    };
    // The file the link names, or nothing (the player has been told why, or the link is no platform's).
    std::optional<LinkedFile> resolvePlatformFile(const QString& platformId,
                                                  const QString& addonId,
                                                  const QString& fileId);
    // The downloaded file's path in the cache, or nothing (the player has been told why).
    std::optional<QString> download(const QUrl& link);
    void handleLocalFile(const QString& path,
                         const QMap<QString, QString>& extraInfo,
                         const std::optional<LocalResourceImporter::Record>& record = std::nullopt);
    void showBox(const QString& title, const QString& text);

    MainWindowHost* m_host;
    QWidget* m_window;
    InstanceActions* m_actions;
    LocalResourceImporter* m_resources;
    // What a platform file link said about the file waiting at this path, for the import page.
    QMap<QString, QMap<QString, QString>> m_extraInfo;
};
