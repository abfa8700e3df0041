/*
 * Takes a log from a page to a paste service, and opens file pickers that remember where they
 * were. An upload starts by choosing the service, has the log made and prepared on the pool, then
 * comes back to the window's thread to ask the player, run the network job and put the link on the
 * clipboard. The pickers borrow a kept dialog and fill its side bar with the standard folders,
 * which a single pool job looks up; the mutex guards that result between the two threads.
 */
#include "GuiUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>
#include <stdexcept>

#include "logs/AnonymizeLog.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "sharing/LogForUpload.h"
#include "sharing/PasteUpload.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/PoolWork.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/util/FileDialogs.h"
#include "util/MainThreadCheck.h"

namespace {
// Built-in answers over a network manager of its own, for pages that were handed no context.
class PrivateNetContext final : public Net::Context
{
public:
    QNetworkAccessManager* network() const override
    {
        // Made at the first call and shared by every later one; the application owns it.
        static QNetworkAccessManager* network = new QNetworkAccessManager(qApp);
        return network;
    }
};

// Free functions have no tr() of their own, so the translation context is named here.
QString guiTr(const char* text)
{
    return QCoreApplication::translate("GuiUtil", text);
}

// Shown without waiting; it goes away when closed.
void showPasteBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    auto* box = CustomMessageBox::selectable(parent, title, text, icon);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// The user's own folders the file dialogs offer in their side bar, found once on the pool.
struct DialogPlaces
{
    QMutex mutex;
    // Guarded by the mutex; none until found.
    std::optional<QStringList> found;
    // GUI thread only.
    bool asked = false;
};

DialogPlaces& dialogPlaces()
{
    static DialogPlaces places;
    return places;
}

// Off the GUI thread: each standard location reads the user's folder names file.
QStringList findDialogPlaces()
{
    MainThreadCheck::warnIfMain("reading the user's standard folders");
    QStringList found;
    for (const auto kind : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                            QStandardPaths::DownloadLocation, QStandardPaths::HomeLocation}) {
        const QString location = QStandardPaths::writableLocation(kind);
        // Two kinds may name the same folder, such as a desktop set to the home folder: it is
        // listed once, at its first place. Folders that are not on disk are left out.
        if (!location.isEmpty() && !found.contains(location) && QFileInfo(location).isDir())
            found.append(location);
    }
    return found;
}

QStringList BrowseForFileInternal(const QString& context,
                                  const QString& caption,
                                  const QString& filter,
                                  const QString& defaultPath,
                                  QWidget* parentWidget,
                                  bool single)
{
    // Remembered for the life of the process only.
    static QHash<QString, QString> savedPaths;

    // The lease resets the dialog first, so what is set below holds for this use alone.
    FileDialogs::Lease lease(parentWidget, caption);
    QFileDialog& dialog = lease.dialog();
    // A dialog opened before the places were found goes without them.
    GuiUtil::startFindingFileDialogPlaces();
    QList<QUrl> sidebar;
    for (const QString& location : GuiUtil::fileDialogPlaces().value_or(QStringList()))
        sidebar.append(QUrl::fromLocalFile(location));
    sidebar.append(QUrl::fromLocalFile(defaultPath));
    dialog.setSidebarUrls(sidebar);

    dialog.setFileMode(single ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(filter);

    // Not looked at here: a remembered folder is one the dialog showed, and the dialog shows a folder that went
    // as it shows any it cannot list.
    if (const QString startPath = savedPaths.value(context, defaultPath); !startPath.isEmpty())
        dialog.setDirectory(startPath);

    const bool accepted = lease.exec();
    // Saved after a cancel too: the next picker of the same context opens where the player last
    // browsed, not at the default path.
    savedPaths.insert(context, dialog.directory().absolutePath());
    return accepted ? dialog.selectedFiles() : QStringList();
}
}  // namespace

namespace GuiUtil {
const Net::Context& netOrPrivate(const Net::Context* net)
{
    // The reference stays good after the call in both cases: the caller owns the one, and the
    // other is static.
    if (net)
        return *net;
    static const PrivateNetContext privateContext;
    return privateContext;
}

std::optional<PasteUpload::PasteType> chosenPasteType(const PasteServices& services)
{
    const int type = services.settings ? services.settings->get("PastebinType").toInt() : int(PasteUpload::LogShare);
    // The number comes from the settings and becomes an index into the table of services, so it is
    // checked before the cast. With n services, 0 to n-1 pass, while -1 or n gives none. A stored
    // text that is no number reads as 0 and so picks the first entry.
    if (type < 0 || type >= int(PasteUpload::PasteTypes.size()))
        return std::nullopt;
    return PasteUpload::PasteType(type);
}

// Returns only when the upload is over, running nested event loops for its questions and the
// progress dialog, so it belongs to the window's thread. None means declined, failed, aborted or
// answered without a link; the player has been told wherever that was not their own choice.
std::optional<QString> uploadPaste(const PasteServices& services,
                                   const QString& name,
                                   const LogForUpload& log,
                                   QWidget* parentWidget)
{
    ProgressDialog dialog(parentWidget);

    // Taken from the prepared log and not from the settings, which may have changed while the pool
    // was at work.
    const PasteUpload::PasteType type = log.whole.type();
    QString baseUrl = services.settings ? services.settings->get("PastebinCustomAPIBase").toString() : QString();
    if (baseUrl.isEmpty())
        baseUrl = PasteUpload::PasteTypes[type].defaultBase;

    // Points into `log`, which must outlive the questions below; it is the whole text unless the
    // player agrees to the shortened one.
    const PasteUpload::Body* uploaded = &log.whole;
    if (const QUrl url(baseUrl); url.isValid()) {
        auto* confirm = CustomMessageBox::selectable(
            parentWidget, guiTr("Confirm Upload"),
            guiTr("You are about to upload \"%1\" to %2.\nYou should double-check for personal information.\n\nAre "
                  "you sure?")
                .arg(name, url.host()),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = confirm->exec();
        confirm->deleteLater();
        // Anything but Yes ends the upload, closing the box included.
        if (answer != QMessageBox::Yes)
            return std::nullopt;

        const auto& logShare = PasteUpload::PasteTypes[PasteUpload::LogShare];
        // Asked only for the log share's own address and only when a shortened body was prepared.
        // With a custom address the log goes out whole.
        if (baseUrl == logShare.defaultBase && log.shortened) {
            auto* truncate = CustomMessageBox::selectable(
                parentWidget, guiTr("Confirm Truncation"),
                QCoreApplication::translate(
                    "GuiUtil",
                    "The log has %1 lines, exceeding %5' limit of %2.\nThe launcher can keep the first %3 and last %4 "
                    "lines, trimming the middle.\n\nIf you choose 'No', %5 will only keep the first %2 lines, cutting "
                    "off potentially useful info like crashes at the end.\n\nProceed with truncation?")
                    .arg(log.lines)
                    .arg(LogForUpload::LogShareMaxLines)
                    .arg(LogForUpload::LogShareHeadLines)
                    .arg(LogForUpload::LogShareTailLines)
                    .arg(logShare.name),
                QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
            const int choice = truncate->exec();
            truncate->deleteLater();
            if (choice == QMessageBox::Cancel)
                return std::nullopt;
            // Yes swaps in the shortened body. No falls through with the whole log, which the
            // service then cuts at its end.
            if (choice == QMessageBox::Yes)
                uploaded = &*log.shortened;
        }
    }

    auto job = makeShared<NetJob>("Log Upload", netOrPrivate(services.net));
    // Kept here because the link is read from it after the job has run.
    shared_qobject_ptr<PasteUpload> paste(new PasteUpload(*uploaded, baseUrl));
    job->addNetAction(paste);

    // The handler takes a plain pointer to the job: a shared one, stored in the job's own
    // connection, would keep the job alive for good. The job is also the context, so the pointer
    // is valid whenever the handler runs.
    QObject::connect(
        job.get(), &Task::failed, job.get(),
        [parentWidget, failed = job.get()](const QString& reason) {
            // The player has seen this failure already, and declined to try again.
            if (!failed->failureAnswered())
                showPasteBox(parentWidget, guiTr("Failed to upload logs!"), reason, QMessageBox::Critical);
        },
        Qt::DirectConnection);
    QObject::connect(
        job.get(), &Task::aborted, job.get(),
        [parentWidget] {
            showPasteBox(parentWidget, guiTr("Logs upload aborted"), guiTr("The task has been aborted by the user."),
                         QMessageBox::Information);
        },
        Qt::DirectConnection);

    // Silent here, since the handlers above have already shown what went wrong.
    if (dialog.execWithTask(job.get()) != QDialog::Accepted)
        return std::nullopt;

    const QString link = paste->pasteLink();
    // A job can succeed and still bring back no link; that counts as a failure.
    if (link.isEmpty()) {
        showPasteBox(parentWidget, guiTr("Failed to upload logs!"), "The upload link is empty", QMessageBox::Critical);
        return std::nullopt;
    }

    // Copied before the box appears, because its text says the link is already there.
    setClipboardText(link);
    auto* done = CustomMessageBox::selectable(
        parentWidget, guiTr("Upload finished"),
        guiTr("The <a href=\"%1\">link to the uploaded log</a> has been placed in your clipboard.").arg(link),
        QMessageBox::Information);
    done->exec();
    done->deleteLater();
    return link;
}

void startLogUpload(QWidget* page,
                    const PasteServices& services,
                    const QString& name,
                    std::function<QString()> makeLog,
                    std::function<void(const std::optional<QString>& link)> done)
{
    // Settled before the pool is asked, so an unknown service costs no log reading. In that case
    // `done` runs before this function returns.
    const std::optional<PasteUpload::PasteType> type = chosenPasteType(services);
    if (!type) {
        showPasteBox(page, guiTr("Failed to upload logs!"),
                     guiTr("The chosen paste service is unknown. Choose one in the settings."), QMessageBox::Critical);
        done(std::nullopt);
        return;
    }
    // `makeLog` runs on a pool thread and must not touch widgets. The second function runs back on
    // the page's thread; if the page goes first, no question is asked and `done` is not called.
    runOnPoolFor(
        page, [makeLog = std::move(makeLog), type = *type] { return LogForUpload::of(makeLog(), type); },
        [page, services, name, done = std::move(done)](const LogForUpload& log) {
            done(uploadPaste(services, name, log, page));
        });
}

void setClipboardText(QString text)
{
    // Edits the text in place, hence the parameter by value. It runs on the calling thread, so a
    // long log takes its time here.
    anonymizeLog(text);
    QGuiApplication::clipboard()->setText(text);
}

QString joinedLogLines(const QStringList& lines)
{
    // The first pass only counts, so that the second appends without growing the buffer. "ab" and
    // "c" need 2+1 and 1+1, 5 in all, for "ab\nc\n". The last line gets its line break too, and an
    // empty list gives an empty text.
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    QString out;
    out.reserve(size);
    for (const QString& line : lines) {
        out += line;
        out += u'\n';
    }
    return out;
}

QString anonymisedLogText(const QStringList& lines)
{
    // The joining also happens on the caller's thread, so this overload belongs off the window's
    // thread as much as the other.
    return anonymisedLogText(joinedLogLines(lines));
}

QString anonymisedLogText(QString text)
{
    MainThreadCheck::warnIfMain("anonymising a log for the clipboard");
    anonymizeLog(text);
    return text;
}

void startFindingFileDialogPlaces()
{
    DialogPlaces& places = dialogPlaces();
    // Tests and marks in one step: the first call starts the search and later ones return at once.
    // It is not repeated, so a folder made afterwards is not offered until the next start.
    if (std::exchange(places.asked, true))
        return;
    PoolHandOff::startDetached(Platform::workPool(), [] {
        // Searched before the lock is taken: a dialog asking for the places meanwhile waits for a
        // short assignment, not for the disk.
        QStringList found = findDialogPlaces();
        DialogPlaces& places = dialogPlaces();
        const QMutexLocker lock(&places.mutex);
        places.found = std::move(found);
    });
}

std::optional<QStringList> fileDialogPlaces()
{
    DialogPlaces& places = dialogPlaces();
    const QMutexLocker lock(&places.mutex);
    // The copy is made while the lock is held. None means the search has not finished; an empty
    // list means it found no folder.
    return places.found;
}

QString BrowseForFile(QString context, QString caption, QString filter, QString defaultPath, QWidget* parentWidget)
{
    const QStringList files = BrowseForFileInternal(context, caption, filter, defaultPath, parentWidget, true);
    // A cancelled picker gives an empty string.
    return files.isEmpty() ? QString() : files.first();
}

QStringList BrowseForFiles(QString context, QString caption, QString filter, QString defaultPath, QWidget* parentWidget)
{
    return BrowseForFileInternal(context, caption, filter, defaultPath, parentWidget, false);
}
}  // namespace GuiUtil
