#include "BlockedModsDialog.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include "archive/Hasher.h"
#include "net/WebAddress.h"
#include "platform/DesktopServices.h"
#include "settings/SettingsObject.h"
#include "ui_BlockedModsDialog.h"

namespace {
QString blockedNameKey(const QString& name)
{
    QString key = name.toLower();
    for (QChar& c : key) {
        if (c == '-' || c == '+' || c == '.' || c == '_')
            c = ' ';
    }
    return key.simplified();
}
}  // namespace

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
    , m_hashingTask(
          makeShared<ConcurrentTask>("MakeHashesTask", std::max(1, settings->get("NumberOfConcurrentTasks").toInt())))
    , m_hashType(std::move(hashType))
{
    for (const BlockedMod& mod : m_mods) {
        m_recordKeys << blockedNameKey(mod.name);
        m_recordNames.insert(mod.name.toLower());
    }
    m_recordKeySet = QSet<QString>(m_recordKeys.cbegin(), m_recordKeys.cend());

    connect(m_hashingTask.get(), &Task::finished, this, &BlockedModsDialog::hashTaskFinished);

    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(ui->openMissingButton, &QPushButton::clicked, this, [this] { openAll(true); });
    connect(ui->downloadFolderButton, &QPushButton::clicked, this, &BlockedModsDialog::addDownloadFolder);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &BlockedModsDialog::directoryChanged);

    qDebug() << "[Blocked Mods Dialog] Mods List:" << m_mods;

    // The folders are scanned once the dialog runs, so constructing it stays quick.
    QTimer::singleShot(0, this, [this] {
        setupWatch();
        scanPaths();
        update();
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

void BlockedModsDialog::done(int result)
{
    QDialog::done(result);
    disconnect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &BlockedModsDialog::directoryChanged);
    for (RecursiveFileSystemWatcher* tree : std::as_const(m_trees)) {
        disconnect(tree, nullptr, this, nullptr);
        tree->disable();
    }
}

bool BlockedModsDialog::allModsMatched() const
{
    return std::all_of(m_mods.cbegin(), m_mods.cend(), [](const BlockedMod& mod) { return mod.matched; });
}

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
        if (url.scheme().isEmpty())
            url.setScheme("file");
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        qDebug() << "[Blocked Mods Dialog] Dropped file:" << path;
        addHashTask(path);
        const QString folder = QFileInfo(path).absolutePath();
        qDebug() << "[Blocked Mods Dialog] Adding watch path:" << folder;
        m_watcher.addPath(folder);
    }
    scanPaths();
    update();
}

void BlockedModsDialog::setupWatch()
{
    const QString downloads = m_settings->get("DownloadsDir").toString();
    const QString centralMods = m_settings->get("CentralModsDir").toString();
    if (m_settings->get("DownloadsDirWatchRecursive").toBool())
        watchTree(downloads);
    else
        watchPath(downloads);
    watchTree(centralMods);
}

void BlockedModsDialog::watchPath(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isReadable()) {
        qWarning() << "[Blocked Mods Dialog] Failed to add Watch Path (unable to read):" << path;
        return;
    }
    const QString canonical = info.canonicalFilePath();
    if (m_watcher.directories().contains(canonical) || m_watcher.files().contains(canonical))
        return;
    qDebug() << "[Blocked Mods Dialog] Adding Watch Path:" << path;
    m_watcher.addPath(canonical);
}

RecursiveFileSystemWatcher* BlockedModsDialog::watchTree(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isReadable() || !info.isDir()) {
        qWarning() << "[Blocked Mods Dialog] Failed to add Watch Path (unable to read):" << path;
        return nullptr;
    }
    const QString canonical = info.canonicalFilePath();
    for (RecursiveFileSystemWatcher* tree : std::as_const(m_trees)) {
        if (tree->rootDir().canonicalPath() == canonical)
            return tree;
    }
    qDebug() << "[Blocked Mods Dialog] Adding Watch Path:" << path;
    auto* tree = new RecursiveFileSystemWatcher(this);
    tree->setMatcher([this](const QString& relative) { return isCandidateName(QFileInfo(relative).fileName()); });
    connect(tree, &RecursiveFileSystemWatcher::filesChanged, this, [this, tree] { treeChanged(tree); });
    m_trees.append(tree);
    tree->setRootDir(QDir(canonical));
    tree->enable();
    return tree;
}

void BlockedModsDialog::treeChanged(RecursiveFileSystemWatcher* tree)
{
    qDebug() << "[Blocked Mods Dialog] Directory changed:" << tree->rootDir().path();
    validateMatchedMods();
    scanTree(tree, true);
    update();
}

void BlockedModsDialog::scanTree(RecursiveFileSystemWatcher* tree, bool startTask)
{
    const QDir root = tree->rootDir();
    for (const QString& relative : tree->files()) {
        const QString path = root.absoluteFilePath(relative);
        if (checkValidPath(path))
            addHashTask(path);
    }
    if (startTask)
        runHashTask();
}

bool BlockedModsDialog::isCandidateName(const QString& fileName) const
{
    // Asked for every file of the watched trees: two look-ups, whatever the number of records.
    return m_recordNames.contains(fileName.toLower()) || m_recordKeySet.contains(blockedNameKey(fileName));
}

void BlockedModsDialog::addDownloadFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Select directory where you downloaded the mods"),
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    qDebug() << "[Blocked Mods Dialog] Adding watch path:" << folder;
    m_watcher.addPath(folder);
    scanPath(folder, true);
    update();
}

void BlockedModsDialog::directoryChanged(const QString& path)
{
    qDebug() << "[Blocked Mods Dialog] Directory changed:" << path;
    validateMatchedMods();
    scanPath(path, true);
}

void BlockedModsDialog::scanPaths()
{
    for (const QString& folder : m_watcher.directories())
        scanPath(folder, false);
    for (RecursiveFileSystemWatcher* tree : std::as_const(m_trees))
        scanTree(tree, false);
    runHashTask();
}

void BlockedModsDialog::scanPath(const QString& path, bool startTask)
{
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        const QString filePath = file.absoluteFilePath();
        if (checkValidPath(filePath))
            addHashTask(filePath);
    }
    if (startTask)
        runHashTask();
}

void BlockedModsDialog::markMatched(BlockedMod& mod, const QString& path) const
{
    mod.matched = true;
    mod.localPath = path;
    if (!m_settings->get("MoveModsFromDownloadsDir").toBool())
        return;
    // Only a file below the downloads folder is moved; a sibling folder that shares its name's start is not
    // the downloads folder.
    QString downloads = QDir::cleanPath(QFileInfo(m_settings->get("DownloadsDir").toString()).absoluteFilePath());
    if (!downloads.endsWith('/'))
        downloads += '/';
    mod.move = QFileInfo(path).absoluteFilePath().startsWith(downloads);
}

bool BlockedModsDialog::checkValidPath(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString key = blockedNameKey(fileName);
    for (qsizetype i = 0; i < m_mods.size(); ++i) {
        BlockedMod& mod = m_mods[i];
        // A name only makes the file worth hashing: a record without a digest is never matched.
        if (mod.name.compare(fileName, Qt::CaseInsensitive) == 0) {
            qDebug() << "[Blocked Mods Dialog] Name match found:" << mod.name << "| From path:" << path;
            return true;
        }
        if (m_recordKeys.value(i) == key) {
            qDebug() << "[Blocked Mods Dialog] Lax name match found:" << mod.name << "| From path:" << path;
            return true;
        }
    }
    return false;
}

void BlockedModsDialog::addHashTask(const QString& path)
{
    // A file already taken for a record needs no second look after every change of its folder.
    if (std::any_of(m_mods.cbegin(), m_mods.cend(),
                    [&path](const BlockedMod& mod) { return mod.matched && mod.localPath == path; }))
        return;
    const QFileInfo file(path);
    // Only the file itself is ever copied: a link would bring in what it leads to, a pipe or device what it gives.
    if (file.isSymLink() || !file.isFile()) {
        qWarning() << "[Blocked Mods Dialog] Not taking" << path << ": a link or not a regular file";
        m_refusedPaths.insert(path);
        return;
    }
    m_refusedPaths.remove(path);
    // A file hashed before and unchanged since has told its digest already.
    const auto stamp = std::make_pair(file.size(), file.lastModified());
    if (m_hashedPaths.value(path) == stamp)
        return;
    qDebug() << "[Blocked Mods Dialog] adding a Hash task for" << path << "to the pending set.";
    m_pendingHashPaths.insert(path);
}

void BlockedModsDialog::runHashTask()
{
    if (m_hashingTask->isRunning()) {
        qDebug() << "[Blocked Mods Dialog] queueing another run of the hashing task";
        qDebug() << "[Blocked Mods Dialog] pending hash tasks:" << m_pendingHashPaths;
        m_rehashPending = true;
        return;
    }
    m_rehashPending = false;
    if (m_pendingHashPaths.isEmpty())
        return;
    qDebug() << "[Blocked Mods Dialog] there are pending hash tasks, building and running tasks";
    m_hashingTask->clear();
    const QSet<QString> pending = std::exchange(m_pendingHashPaths, {});
    for (const QString& path : pending)
        buildHashTask(path);
    m_hashingTask->start();
}

void BlockedModsDialog::buildHashTask(const QString& path)
{
    const QFileInfo file(path);
    m_hashedPaths.insert(path, std::make_pair(file.size(), file.lastModified()));
    const Hashing::Hasher::Ptr hasher = Hashing::createHasher(path, m_hashType);
    qDebug() << "[Blocked Mods Dialog] Creating Hash task for path:" << path;
    Hashing::Hasher* raw = hasher.get();
    connect(raw, &Task::succeeded, this, [this, raw, path] { checkMatchHash(raw->result(), path); });
    connect(raw, &Task::failed, this, [path] { qDebug() << "Failed to hash path:" << path; });
    m_hashingTask->addTask(hasher);
}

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
    if (m_rehashPending) {
        qDebug() << "[Blocked Mods Dialog] task finished with a rehash pending, rerunning";
        runHashTask();
    }
}

void BlockedModsDialog::validateMatchedMods()
{
    bool changed = false;
    for (BlockedMod& mod : m_mods) {
        if (!mod.matched)
            continue;
        const QFileInfo file(mod.localPath);
        if (!file.isSymLink() && file.isFile())
            continue;
        qDebug() << "[Blocked Mods Dialog] File" << mod.localPath << "for mod" << mod.name
                 << "has vanshed! marking as not matched.";
        mod.localPath.clear();
        mod.matched = false;
        changed = true;
    }
    if (changed)
        update();
}

void BlockedModsDialog::update()
{
    QString listing;
    for (const BlockedMod& mod : m_mods) {
        const QString status =
            mod.matched
                ? tr("<span style=\"color:green\"> &#x2714; Found at %1 </span>").arg(mod.localPath.toHtmlEscaped())
                : tr("<span style=\"color:red\"> &#x2718; Not Found </span>");
        // Everything here came from the pack: escaped, and a link only to a web page.
        const QUrl url(mod.websiteUrl);
        const QString page = Net::isWebAddress(url) ? QString("<a href=\"%1\">%2</a>")
                                                          .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(),
                                                               mod.websiteUrl.toHtmlEscaped())
                                                    : mod.websiteUrl.toHtmlEscaped();
        listing +=
            tr("%1: %2 <p>Hash: %3 %4</p> <br/>").arg(mod.name.toHtmlEscaped(), page, mod.hash.toHtmlEscaped(), status);
    }
    QStringList refused(m_refusedPaths.cbegin(), m_refusedPaths.cend());
    refused.sort();
    for (const QString& path : std::as_const(refused))
        listing += tr("<p>Not taken: %1 is a link or not a regular file.</p>").arg(path.toHtmlEscaped());
    ui->textBrowserModsListing->setText(listing);

    QStringList folders = m_watcher.directories();
    for (const RecursiveFileSystemWatcher* tree : std::as_const(m_trees))
        folders << tree->rootDir().path();
    QString watched;
    for (const QString& folder : std::as_const(folders))
        watched += QString("<a href=\"%1\">%2</a><br/>")
                       .arg(QUrl::fromLocalFile(folder).toString().toHtmlEscaped(), folder.toHtmlEscaped());
    ui->textBrowserWatched->setText(watched);

    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    if (allModsMatched()) {
        ui->labelModsFound->setText("<span style=\"color:green\">✔</span>" + tr("All mods found"));
        ui->openMissingButton->setDisabled(true);
        ok->setText(tr("OK"));
    } else {
        ui->labelModsFound->setText(tr("Please download the missing mods."));
        ui->openMissingButton->setDisabled(false);
        ok->setText(tr("Skip"));
    }
}

bool BlockedModsDialogPrompt::supplyBlockedMods(const QString& title,
                                                const QString& text,
                                                QList<BlockedMod>& mods,
                                                const QString& hashType)
{
    BlockedModsDialog dialog(m_parent ? m_parent : QApplication::activeWindow(), m_settings, title, text, mods,
                             hashType);
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec() == QDialog::Accepted;
}
