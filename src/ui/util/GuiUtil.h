#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "sharing/PasteUpload.h"

class QWidget;
struct LogForUpload;
class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

// Helpers that many dialogs and pages share: uploading logs to the paste service, the clipboard and the
// open-file pickers that remember where the user last looked.
namespace GuiUtil {
// What the paste upload takes from the running launcher. Without settings the default service (the
// log-sharing one) is used; without a network context one of built-in answers on a private network.
struct PasteServices
{
    const SettingsObject* settings = nullptr;  // "PastebinType", "PastebinCustomAPIBase"
    const Net::Context* net = nullptr;
};

// `net`, or where none was handed in, a context of built-in answers on a private network manager.
const Net::Context& netOrPrivate(const Net::Context* net);

// The paste service the settings choose; none for one the launcher does not know.
std::optional<PasteUpload::PasteType> chosenPasteType(const PasteServices& services);

// Uploads `log`, made on the pool, to its service after the user confirmed; the link of the new paste. None when
// the user declined, the upload failed or was aborted, or the service answered with an empty link.
std::optional<QString> uploadPaste(const PasteServices& services,
                                   const QString& name,
                                   const LogForUpload& log,
                                   QWidget* parentWidget);

// A page's Upload: takes the chosen service now, runs `makeLog` and makes the log ready for that service on the
// pool, then uploads it as uploadPaste does over `page` and hands `done` the link, unless the page went by then.
void startLogUpload(QWidget* page,
                    const PasteServices& services,
                    const QString& name,
                    std::function<QString()> makeLog,
                    std::function<void(const std::optional<QString>& link)> done);

// Puts the anonymised text on the clipboard.
void setClipboardText(QString text);

// What Copy puts on the clipboard: the lines, each ended by a line feed, or a text as it is, anonymised. Slow
// for a long log, so never on the GUI thread.
QString anonymisedLogText(const QStringList& lines);
QString anonymisedLogText(QString text);
// The lines as one text, each ended by a line feed, as the upload takes them.
QString joinedLogLines(const QStringList& lines);

// Finds the user's own folders (desktop, documents, downloads, home) that the file pickers offer, once on the pool;
// early in the start, so no picker waits for the lookup. GUI thread.
void startFindingFileDialogPlaces();
// Those folders that exist; none while they are still being found.
std::optional<QStringList> fileDialogPlaces();

QString BrowseForFile(QString context, QString caption, QString filter, QString defaultPath, QWidget* parentWidget);
QStringList BrowseForFiles(QString context,
                           QString caption,
                           QString filter,
                           QString defaultPath,
                           QWidget* parentWidget);
}  // namespace GuiUtil
