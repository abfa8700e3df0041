/*
 * Runs a loop of search, hash and match until the player closes the dialog. A folder change, a
 * drop or an added folder leads to scanPaths(); startScan() hands a self-contained request to the
 * pool, and scanned() takes the answer, frees records whose file is gone and queues candidates for
 * the hashing task. Each digest reaches checkMatchHash(), which fills a record, and update()
 * redraws the texts from the records. Searching and hashing each run one at a time: work that
 * arrives meanwhile is remembered in a pending flag and started when the current run ends.
 */
#include "BlockedModsDialog.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include "archive/Hasher.h"
#include "net/WebAddress.h"
#include "platform/DesktopServices.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/dialogs/BlockedModsDialogListing.h"
#include "ui/util/FileDialogs.h"
#include "ui_BlockedModsDialog.h"

// The dialog keeps a reference to `mods`, so the caller's list must outlive it, while the names to
// search for are taken once here. The hashing width is at least 1, even when the setting is 0 or
// not a number.
BlockedModsDialog::BlockedModsDialog(QWidget* parent,
                                     const SettingsObject* settings,
                                     const QString& title,
                                     const QString& text,
                                     QList<BlockedMod>& mods,
                                     QString hashType)
    : QDialog(parent)
    , ui(std::make_unique<Ui::BlockedModsDialog>())
    , m_settings(settings)
    , m_mods(mods)
    , m_names(mods)
    , m_hashingTask(
          makeShared<ConcurrentTask>("MakeHashesTask", std::max(1, settings->get("NumberOfConcurrentTasks").toInt())))
    , m_hashType(std::move(hashType))
{
    connect(m_hashingTask.get(), &Task::finished, this, &BlockedModsDialog::hashTaskFinished);

    ui->setupUi(this);
    // Has to exist before the update() at the end of the constructor, which already shows every
    // record through it.
    m_listing = std::make_unique<BlockedModsDialogListing>(ui->textBrowserModsListing);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(ui->openMissingButton, &QPushButton::clicked, this, [this] { openAll(true); });
    connect(ui->downloadFolderButton, &QPushButton::clicked, this, &BlockedModsDialog::addDownloadFolder);
    connect(m_watches.get(), &Platform::FolderWatches::folderChanged, this, &BlockedModsDialog::directoryChanged);

    qDebug() << "[Blocked Mods Dialog] Mods List:" << m_mods;

    // The folders are searched once the dialog runs, so constructing it stays quick.
    QTimer::singleShot(0, this, [this] {
        setupWatch();
        scanPaths();
    });

    setWindowTitle(title);
    ui->labelDescription->setText(text);
    connect(ui->textBrowserWatched, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { DesktopServices::openUrl(url); });
    connect(ui->textBrowserModsListing, &QTextBrowser::anchorClicked, this, &BlockedModsDialog::openListedPage);

    setAcceptDrops(true);
    update();
}

BlockedModsDialog::~BlockedModsDialog()
{
    // Hashers still running report into nothing.
    disconnect(m_hashingTask.get(), nullptr, this, nullptr);
    if (m_hashingTask->isRunning())
        m_hashingTask->abort();
}

// Accepting and rejecting both end here. Emptying the folder lists is also the signal to scanned()
// that the dialog is over: the answer of a search still running is then dropped and no further
// search starts from it.
void BlockedModsDialog::done(int result)
{
    QDialog::done(result);
    disconnect(m_watches.get(), &Platform::FolderWatches::folderChanged, this, &BlockedModsDialog::directoryChanged);
    m_flatFolders.clear();
    m_trees.clear();
}

bool BlockedModsDialog::allModsMatched() const
{
    return std::all_of(m_mods.cbegin(), m_mods.cend(), [](const BlockedMod& mod) { return mod.matched; });
}

// Keeps the order of the records and does not merge equal pages: two records with the same address
// give two entries.
QList<QUrl> BlockedModsDialog::pagesToOpen(const QList<BlockedMod>& mods, bool missingOnly)
{
    QList<QUrl> pages;
    for (const BlockedMod& mod : mods) {
        if (missingOnly && mod.matched)
            continue;
        if (const QUrl url(mod.websiteUrl); Net::isWebAddress(url))
            pages << url;
        else
            qWarning() << "[Blocked Mods Dialog] Not opening" << mod.websiteUrl << "for" << mod.name
                       << "(not a web address)";
    }
    return pages;
}

void BlockedModsDialog::openAll(bool missingOnly)
{
    for (const QUrl& page : pagesToOpen(m_mods, missingOnly))
        DesktopServices::openUrl(page);
}

void BlockedModsDialog::openListedPage(const QUrl& url)
{
    // The listing links only web addresses; a click is checked again all the same.
    if (Net::isWebAddress(url))
        DesktopServices::openUrl(url);
    else
        qWarning() << "[Blocked Mods Dialog] Not opening" << url << "(not a web address)";
}

void BlockedModsDialog::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only after the drag was accepted, so a drag without URLs never reaches
    // dropEvent().
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void BlockedModsDialog::dropEvent(QDropEvent* event)
{
    addDroppedFiles(event->mimeData()->urls());
}

void BlockedModsDialog::addDroppedFiles(const QList<QUrl>& urls)
{
    for (QUrl url : urls) {
        // A bare path such as "/tmp/a.jar" has no scheme and would fail the isLocalFile() test
        // below; with "file" set it passes. The loop works on a copy of each URL for this reason.
        if (url.scheme().isEmpty())
            url.setScheme("file");
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        qDebug() << "[Blocked Mods Dialog] Dropped file:" << path;
        m_droppedFiles.append(path);
        // The folder joins the searched ones so that later changes to the dropped file are noticed
        // as well.
        const QString folder = QFileInfo(path).absolutePath();
        if (!m_flatFolders.contains(folder))
            m_flatFolders.append(folder);
    }
    scanPaths();
}

void BlockedModsDialog::setupWatch()
{
    // The recursive setting only decides which list the downloads folder joins; the central mods
    // folder is searched as a tree in either case.
    const QString downloads = m_settings->get("DownloadsDir").toString();
    if (m_settings->get("DownloadsDirWatchRecursive").toBool())
        m_trees.append(downloads);
    else
        m_flatFolders.append(downloads);
    m_trees.append(m_settings->get("CentralModsDir").toString());
}

void BlockedModsDialog::addDownloadFolder()
{
    const QString folder = FileDialogs::folder(
        {this, tr("Select directory where you downloaded the mods"), m_settings->get("DownloadsDir").toString()});
    // An empty answer means that the player cancelled the choice.
    if (folder.isEmpty())
        return;
    qDebug() << "[Blocked Mods Dialog] Adding watch path:" << folder;
    if (!m_flatFolders.contains(folder))
        m_flatFolders.append(folder);
    scanPaths();
}

// The path serves the log only; every change searches all folders again.
void BlockedModsDialog::directoryChanged(const QString& path)
{
    qDebug() << "[Blocked Mods Dialog] Directory changed:" << path;
    scanPaths();
}

// Requests made during a search collapse into one: three folder changes while it runs set the same
// flag three times, and scanned() starts a single further search.
void BlockedModsDialog::scanPaths()
{
    if (m_scanRunning) {
        m_rescanPending = true;
        return;
    }
    startScan();
}

void BlockedModsDialog::startScan()
{
    BlockedModScan::Request request;
    request.flatFolders = m_flatFolders;
    request.trees = m_trees;
    // Taking the list and leaving an empty one puts each drop into one request only; files dropped
    // from now on wait for the next search.
    request.droppedFiles = std::exchange(m_droppedFiles, {});
    request.names = m_names;
    // Paths already taken go along with the request; the answer's `vanished` list is later
    // compared with these same paths.
    for (const BlockedMod& mod : std::as_const(m_mods)) {
        if (mod.matched)
            request.matchedPaths.append(mod.localPath);
    }
    m_scanRunning = true;
    // This search covers all requests made so far. The flag is cleared before the work starts, so
    // a change that arrives during it sets the flag again and is not lost.
    m_rescanPending = false;
    // The dialog may be gone by the time the answer comes. The search watches what it found, so the window never
    // waits for the kernel to look the folders up, and lets go of the watch descriptor before it hands back.
    runOnPoolFor(
        this,
        [request = std::move(request), watches = m_watches->set()]() mutable {
            auto scanned = std::make_pair(BlockedModScan::scan(request), QStringList());
            scanned.second = Platform::FolderWatches::add(*watches, scanned.first.folders);
            watches.reset();
            return scanned;
        },
        [this](const std::pair<BlockedModScan::Result, QStringList>& scan) { scanned(scan.first, scan.second); });
}

void BlockedModsDialog::scanned(const BlockedModScan::Result& result, const QStringList& watched)
{
    // Cleared before the early return and before the rescan below; while it is set, scanPaths()
    // only leaves a note.
    m_scanRunning = false;
    for (const QString& folder : result.unreadable) {
        if (!m_unreadableReported.contains(folder))
            qWarning() << "[Blocked Mods Dialog] Failed to add Watch Path (unable to read):" << folder;
        m_unreadableReported.insert(folder);
    }
    // A dialog that is done watches nothing more.
    if (m_flatFolders.isEmpty() && m_trees.isEmpty())
        return;
    // Comes before the candidates are queued, because addHashTask() skips a path that a matched
    // record still holds. A record freed here can also be filled by a newly hashed file from the
    // same answer.
    unmatchVanished(result.vanished);
    // Replaced as a whole, so a file that is no longer refused leaves the listing at the next
    // update().
    m_refusedPaths = QSet<QString>(result.refused.cbegin(), result.refused.cend());
    for (const QString& path : result.refused)
        qWarning() << "[Blocked Mods Dialog] Not taking" << path << ": a link or not a regular file";
    for (const QString& folder : watched)
        qDebug() << "[Blocked Mods Dialog] Adding Watch Path:" << folder;
    for (const BlockedModScan::Candidate& candidate : result.candidates)
        addHashTask(candidate);
    runHashTask();
    update();
    // Comes last, so that the next request is built from the records as this answer left them.
    if (m_rescanPending)
        startScan();
}

void BlockedModsDialog::markMatched(BlockedMod& mod, const QString& path) const
{
    mod.matched = true;
    mod.localPath = path;
    // With moving switched off, `move` keeps the value the caller gave it.
    if (!m_settings->get("MoveModsFromDownloadsDir").toBool())
        return;
    // Only a file below the downloads folder is moved; a sibling folder that shares its name's start is not
    // the downloads folder.
    QString downloads = QDir::cleanPath(QFileInfo(m_settings->get("DownloadsDir").toString()).absoluteFilePath());
    // The closing slash makes the prefix end at a folder name: "/home/dl" becomes "/home/dl/",
    // which fits "/home/dl/a.jar" but not "/home/dl-old/a.jar". The root folder already ends in a
    // slash and stays as it is.
    if (!downloads.endsWith('/'))
        downloads += '/';
    mod.move = QFileInfo(path).absoluteFilePath().startsWith(downloads);
}

void BlockedModsDialog::addHashTask(const BlockedModScan::Candidate& candidate)
{
    const QString& path = candidate.path;
    // A file already taken for a record needs no second look after every change of its folder.
    if (std::any_of(m_mods.cbegin(), m_mods.cend(),
                    [&path](const BlockedMod& mod) { return mod.matched && mod.localPath == path; }))
        return;
    // A file hashed before and unchanged since has told its digest already.
    if (m_hashedPaths.value(path) == std::make_pair(candidate.size, candidate.modified))
        return;
    qDebug() << "[Blocked Mods Dialog] adding a Hash task for" << path << "to the pending set.";
    // Keyed by path, so a file found by several searches before hashing starts is hashed once,
    // with its latest size and time.
    m_pendingHashes.insert(path, candidate);
}

// Starts a batch from everything pending, or notes that another is due. The task's contents are
// never replaced while it runs: clear() and addTask() are reached only when it is idle.
void BlockedModsDialog::runHashTask()
{
    if (m_hashingTask->isRunning()) {
        qDebug() << "[Blocked Mods Dialog] queueing another run of the hashing task";
        qDebug() << "[Blocked Mods Dialog] pending hash tasks:" << m_pendingHashes.keys();
        m_rehashPending = true;
        return;
    }
    m_rehashPending = false;
    if (m_pendingHashes.isEmpty())
        return;
    qDebug() << "[Blocked Mods Dialog] there are pending hash tasks, building and running tasks";
    m_hashingTask->clear();
    // The set is emptied before the batch starts, so candidates queued during the run form the
    // next batch.
    const QHash<QString, BlockedModScan::Candidate> pending = std::exchange(m_pendingHashes, {});
    for (const BlockedModScan::Candidate& candidate : pending)
        buildHashTask(candidate);
    m_hashingTask->start();
}

void BlockedModsDialog::buildHashTask(const BlockedModScan::Candidate& candidate)
{
    const QString path = candidate.path;
    // Stores what the search saw, not what the hasher will read. If the file changes in between,
    // the next search brings other values and the file is hashed again.
    m_hashedPaths.insert(path, std::make_pair(candidate.size, candidate.modified));
    const Hashing::Hasher::Ptr hasher = Hashing::createHasher(path, m_hashType);
    qDebug() << "[Blocked Mods Dialog] Creating Hash task for path:" << path;
    // The slot captures a plain pointer: a shared one, held by a connection of the hasher itself,
    // would keep the hasher alive in a cycle. It is valid in the slot because the hasher is the
    // sender.
    Hashing::Hasher* raw = hasher.get();
    connect(raw, &Task::succeeded, this, [this, raw, path] { checkMatchHash(raw->result(), path); });
    connect(raw, &Task::failed, this, [path] { qDebug() << "Failed to hash path:" << path; });
    m_hashingTask->addTask(hasher);
}

// Gives the file to the first open record with its digest and stops, so one call fills at most one
// record. Letter case is ignored, so "AB12" equals "ab12", and a record without a digest is passed
// over. Names play no part here, which lets a dropped file match under any name.
void BlockedModsDialog::checkMatchHash(const QString& hash, const QString& path)
{
    qDebug() << "[Blocked Mods Dialog] Checking for match on hash:" << hash << "| From path:" << path;
    for (BlockedMod& mod : m_mods) {
        if (mod.matched || mod.hash.isEmpty() || mod.hash.compare(hash, Qt::CaseInsensitive) != 0)
            continue;
        markMatched(mod, path);
        qDebug() << "[Blocked Mods Dialog] Hash match found:" << mod.name << hash << "| From path:" << path;
        update();
        return;
    }
}

void BlockedModsDialog::hashTaskFinished()
{
    qDebug() << "[Blocked Mods Dialog] All hash tasks finished";
    // Candidates held back by runHashTask() during the batch are still in the pending set and
    // start now.
    if (m_rehashPending) {
        qDebug() << "[Blocked Mods Dialog] task finished with a rehash pending, rerunning";
        runHashTask();
    }
}

// Changes the records only; scanned() calls update() afterwards to show the result.
void BlockedModsDialog::unmatchVanished(const QStringList& vanished)
{
    for (BlockedMod& mod : m_mods) {
        if (!mod.matched || !vanished.contains(mod.localPath))
            continue;
        qDebug() << "[Blocked Mods Dialog] File" << mod.localPath << "for mod" << mod.name
                 << "has vanshed! marking as not matched.";
        mod.localPath.clear();
        mod.matched = false;
    }
}

// Hides QWidget::update(): a call on this class rebuilds the texts and the button states rather
// than asking for a repaint. It is cheap to call after any change, since both listings compare the
// new content with what they show.
void BlockedModsDialog::update()
{
    QStringList listing;
    for (const BlockedMod& mod : m_mods) {
        const QString status =
            mod.matched
                ? tr("<span style=\"color:green\"> &#x2714; Found at %1 </span>").arg(mod.localPath.toHtmlEscaped())
                : tr("<span style=\"color:red\"> &#x2718; Not Found </span>");
        // Everything here came from the pack: escaped, and a link only to a web page.
        const QUrl url(mod.websiteUrl);
        // Both values go into one arg() call. An encoded address often holds sequences such as
        // "%20", which a second, chained arg() could take for a place marker. Escaping after
        // encoding keeps quotes and & from ending the attribute early.
        const QString page = Net::isWebAddress(url) ? QString("<a href=\"%1\">%2</a>")
                                                          .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(),
                                                               mod.websiteUrl.toHtmlEscaped())
                                                    : mod.websiteUrl.toHtmlEscaped();
        listing << tr("%1: %2<br/>Hash: %3 %4").arg(mod.name.toHtmlEscaped(), page, mod.hash.toHtmlEscaped(), status);
    }
    QStringList refused(m_refusedPaths.cbegin(), m_refusedPaths.cend());
    // A set has no fixed order. Sorting keeps equal content in equal order, so the listing does
    // not see a change where there is none.
    refused.sort();
    for (const QString& path : std::as_const(refused))
        listing << tr("Not taken: %1 is a link or not a regular file.").arg(path.toHtmlEscaped());
    // Each entry becomes one paragraph, and entries equal to those shown are left alone.
    m_listing->show(listing);

    // The folders as the player gave them; the watcher holds every subfolder of the trees too.
    const QStringList folders = m_trees + m_flatFolders;
    QString watched;
    for (const QString& folder : std::as_const(folders))
        watched += QString("<a href=\"%1\">%2</a><br/>")
                       .arg(QUrl::fromLocalFile(folder).toString().toHtmlEscaped(), folder.toHtmlEscaped());
    // Laying a listing out again costs the window milliseconds: a search that changes nothing leaves it.
    if (watched != m_shownWatched) {
        m_shownWatched = watched;
        ui->textBrowserWatched->setText(watched);
    }

    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    if (allModsMatched()) {
        ui->labelModsFound->setText("<span style=\"color:green\">✔</span>" + tr("All mods found"));
        ui->openMissingButton->setDisabled(true);
        ok->setText(tr("OK"));
    } else {
        // The button stays enabled and still accepts the dialog when files are missing; only its
        // text changes to "Skip".
        ui->labelModsFound->setText(tr("Please download the missing mods."));
        ui->openMissingButton->setDisabled(false);
        ok->setText(tr("Skip"));
    }
}

// Returns true for "Skip" as well as for "OK", so a caller has to read `matched` in each record to
// learn what was supplied. Matches are written to `mods` as they are found and remain there after
// a cancel.
bool BlockedModsDialogPrompt::supplyBlockedMods(const QString& title,
                                                const QString& text,
                                                QList<BlockedMod>& mods,
                                                const QString& hashType)
{
    BlockedModsDialog dialog(m_parent ? m_parent : QApplication::activeWindow(), m_settings, title, text, mods,
                             hashType);
    // Set before exec(), which would otherwise make the dialog modal for the whole application
    // instead of its parent window.
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec() == QDialog::Accepted;
}
