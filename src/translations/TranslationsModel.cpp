#include "TranslationsModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTranslator>

#include "filesystem/FileIO.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "net/ChecksumValidator.h"
#include "net/Download.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "platform/FolderWatches.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "tasks/ChildSlot.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/WatcherHold.h"
#include "translations/POTranslator.h"
#include "translations/TranslationIndex.h"
#include "util/MainThreadCheck.h"
#include "util/StringUtils.h"

// What tells a rewritten language file from the one already in effect without reading it.
struct TranslationFileStamp
{
    qint64 size = -1;
    QDateTime modified;

    bool operator==(const TranslationFileStamp&) const = default;
};

// One read of the folder, made on the pool and applied to the rows on the main thread.
struct TranslationFolderRead
{
    bool hasIndex = false;
    bool indexReadable = true;
    TranslationIndex index;
    // File name to stamp, for the compiled and gettext files.
    QHash<QString, TranslationFileStamp> files;
};

namespace {
constexpr const char* translationsCacheBase = "translations";

QString compiledTranslationFileName(const QString& key)
{
    return "ovx_" + key + ".qm";
}

// On the pool, at each read of the folder: a folder made again after it went is watched again, the kernel
// having dropped the watch of the one that went.
void watchTranslationsFolder(const QDir& folder, Platform::FolderWatches::Set& watches)
{
    if (const QString path = folder.canonicalPath(); !path.isEmpty())
        Platform::FolderWatches::add(watches, {path});
}

bool isSha1HexText(const QString& text)
{
    return text.size() == 40 && StringUtils::isHexDigits(text);
}

TranslationFolderRead readLocalFiles(const QDir& folder)
{
    TranslationFolderRead local;
    local.hasIndex = folder.exists(TranslationIndex::fileName);
    if (!local.hasIndex)
        return local;
    try {
        local.index = TranslationIndex::read(FS::read(folder.absoluteFilePath(TranslationIndex::fileName)));
    } catch (const FS::FileSystemException&) {
        local.indexReadable = false;
    }
    const QFileInfoList files = folder.entryInfoList({"ovx_*.qm", "*.po"}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files)
        local.files.insert(file.fileName(), TranslationFileStamp{file.size(), file.lastModified()});
    return local;
}

// The languages a folder read lists, the built-in one among them: those of its index, with the kind of their
// local file, and those that only a gettext file names.
QMap<QString, Language> languagesOf(const TranslationFolderRead& local)
{
    QMap<QString, Language> found;
    found.insert(TranslationsModel::builtinKey, Language(TranslationsModel::builtinKey));
    if (local.hasIndex && local.indexReadable)
        for (const Language& language : local.index.languages)
            found.insert(language.key, language);
    for (const QString& file : local.files.keys()) {
        const qsizetype dot = file.indexOf('.');
        const QString suffix = file.mid(dot + 1);
        QString key;
        FileType type;
        if (suffix == "qm") {
            key = file.left(dot).mid(4);
            type = FileType::Qm;
        } else if (suffix == "po") {
            key = file.left(dot);
            type = FileType::Po;
        } else {
            continue;
        }
        auto it = found.find(key);
        if (it != found.end()) {
            if (int(type) > int(it->localFileType))
                it->localFileType = type;
        } else if (type == FileType::Po) {
            Language language(key);
            language.localFileType = FileType::Po;
            found.insert(key, language);
        }
    }
    return found;
}

QString appFileName(const QString& key, FileType type)
{
    return type == FileType::Po ? key + ".po" : compiledTranslationFileName(key);
}

// A compiled file far larger than any translation is no translation.
constexpr qint64 maxCompiledTranslationBytes = 64 * 1024 * 1024;

// A compiled translation read whole: a translator loaded from the file itself keeps it mapped, and an update
// renames the new file over it, so the old file would be freed when the translator goes, on the window's thread.
class KeptBytesTranslator final : public QTranslator
{
public:
    explicit KeptBytesTranslator(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // Out of the application before the bytes go: a translation asked for meanwhile would read them.
    ~KeptBytesTranslator() override { QCoreApplication::removeTranslator(this); }
    bool load(const QString& folder)
    {
        return !m_bytes.isEmpty() &&
               QTranslator::load(reinterpret_cast<const uchar*>(m_bytes.constData()), int(m_bytes.size()), folder);
    }

private:
    // Read by the translator for as long as it lives.
    const QByteArray m_bytes;
};

// The launcher's own translator from one local file; null when it cannot be read.
std::unique_ptr<QTranslator> loadAppTranslator(const QString& folder, const QString& key, FileType type)
{
    std::unique_ptr<QTranslator> translator;
    if (type == FileType::Qm) {
        QByteArray bytes;
        try {
            bytes =
                FS::readAtMost(FS::PathCombine(folder, compiledTranslationFileName(key)), maxCompiledTranslationBytes);
        } catch (const FS::FileSystemException& e) {
            qCritical() << "Could not read the language file:" << e.cause();
        }
        auto compiled = std::make_unique<KeptBytesTranslator>(std::move(bytes));
        if (compiled->load(folder))
            translator = std::move(compiled);
    } else if (type == FileType::Po) {
        translator = std::make_unique<POTranslator>(FS::PathCombine(folder, key + ".po"));
        if (translator->isEmpty()) {
            qCritical() << "Loading Application Language File failed.";
            translator.reset();
        }
    }
    return translator;
}
}  // namespace

// A language's translators, loaded on the pool and handed to the main thread with the stamp of the launcher's
// file they came from.
struct LoadedLanguage
{
    std::unique_ptr<QTranslator> qtTranslator;
    std::unique_ptr<QTranslator> appTranslator;
    QString appFile;
    TranslationFileStamp stamp;
};

struct LanguageFiles
{
    QString folder;
    QString qtTranslationsPath;
    QString key;
    FileType type = FileType::None;
    // False when only the launcher's own file is to be read again.
    bool withQt = true;
};

namespace {
// On the pool, but for the stored language at start-up: the translators go to `mainThread`.
LoadedLanguage loadLanguage(const LanguageFiles& files, QThread* mainThread)
{
    MainThreadCheck::warnIfMain("loading a language's translations");
    LoadedLanguage loaded;
    if (files.withQt) {
        loaded.qtTranslator = std::make_unique<QTranslator>();
        if (loaded.qtTranslator->load("qt_" + files.key, files.qtTranslationsPath)) {
            qDebug() << "Loading Qt Language File for" << files.key << "...";
            loaded.qtTranslator->moveToThread(mainThread);
        } else {
            loaded.qtTranslator.reset();
        }
    }
    if (files.type == FileType::None)
        return loaded;
    loaded.appFile = appFileName(files.key, files.type);
    const QFileInfo info(QDir(files.folder).filePath(loaded.appFile));
    loaded.stamp = TranslationFileStamp{info.size(), info.lastModified()};
    qDebug() << "Loading Application Language File for" << files.key << "...";
    loaded.appTranslator = loadAppTranslator(files.folder, files.key, files.type);
    if (loaded.appTranslator)
        loaded.appTranslator->moveToThread(mainThread);
    return loaded;
}
}  // namespace

struct TranslationsModel::Private
{
    // Jobs that outlive the model must not call back into it.
    explicit Private(TranslationsModel* owner) : translationJob(owner), indexDownload(owner) {}

    QDir folder;
    Services services;
    QList<Language> languages{Language(builtinKey)};
    QString selectedKey = builtinKey;
    std::unique_ptr<QTranslator> qtTranslator;
    std::unique_ptr<QTranslator> appTranslator;
    QString downloadingKey;
    Task::ChildSlot translationJob;
    Task::ChildSlot indexDownload;
    QString queuedKey;
    WatcherHold<Platform::FolderWatches> watches;
    bool languageUnset = false;
    // Stamps of the last folder read, and the file the installed launcher translator came from.
    QHash<QString, TranslationFileStamp> fileStamps;
    QString appliedFile;
    TranslationFileStamp appliedStamp;
    // Only the newest folder read and the newest translator load are applied.
    quint64 readsStarted = 0;
    quint64 readsApplied = 0;
    quint64 loadsStarted = 0;
    // A picked language's translators are on their way from the pool.
    bool pickPending = false;
    // The stored language's translators, until it is selected.
    StartRead startRead;
};

TranslationsModel::StartRead TranslationsModel::readAtStart(const QString& path,
                                                            const QString& storedKey,
                                                            const QString& qtTranslationsPath)
{
    StartRead read;
    const QDir folder(path);
    auto local = std::make_shared<TranslationFolderRead>(readLocalFiles(folder));
    read.folder = local;
    // Without an index the folder lists no language yet.
    if (storedKey.isEmpty() || storedKey == builtinKey || !local->hasIndex)
        return read;
    const QMap<QString, Language> languages = languagesOf(*local);
    const auto found = languages.constFind(storedKey);
    if (found == languages.cend() || found->localFileType == FileType::None)
        return read;
    read.storedKey = storedKey;
    read.storedType = found->localFileType;
    read.stored = std::make_shared<LoadedLanguage>(
        loadLanguage(LanguageFiles{folder.absolutePath(), qtTranslationsPath, storedKey, read.storedType, true},
                     QCoreApplication::instance()->thread()));
    return read;
}

TranslationsModel::TranslationsModel(const QString& path, Services services, StartRead read, QObject* parent)
    : QAbstractListModel(parent), d(std::make_unique<Private>(this))
{
    if (!services.baseUrl.endsWith('/'))
        services.baseUrl += '/';
    d->services = std::move(services);
    d->folder = QDir(path);
    d->selectedKey = d->services.settings->get("Language").toString();
    // The first window already lists and wears the stored language.
    applyLocalFiles(*read.folder);
    d->startRead = std::move(read);
    connect(d->watches.get(), &Platform::FolderWatches::folderChanged, this, &TranslationsModel::translationDirChanged);
    // A first start has no folder yet: it is made on the pool rather than before the first window's paint, and
    // watched there. Downloads make it themselves if they land first.
    PoolHandOff::startDetached(Platform::workPool(), [folder = d->folder, watches = d->watches->set()] {
        FS::ensureFolderPathExists(folder.path());
        watchTranslationsFolder(folder, *watches);
    });
}

TranslationsModel::~TranslationsModel() = default;

void TranslationsModel::reloadLocalFiles()
{
    reloadLocalFilesThen([] {});
}

void TranslationsModel::reloadLocalFilesThen(std::function<void()> then)
{
    const quint64 read = ++d->readsStarted;
    runOnPoolFor(
        this,
        [folder = d->folder, watches = d->watches->set()] {
            watchTranslationsFolder(folder, *watches);
            return readLocalFiles(folder);
        },
        [this, read, then = std::move(then)](TranslationFolderRead local) {
            // An older read that lands after a newer one would bring back what the folder no longer holds.
            if (read > d->readsApplied) {
                d->readsApplied = read;
                applyLocalFiles(local);
            }
            then();
        });
}

void TranslationsModel::applyLocalFiles(const TranslationFolderRead& local)
{
    d->fileStamps = local.files;
    if (!local.hasIndex) {
        if (d->services.fetchMissingIndex)
            downloadIndex();
        emit localFilesRead();
        return;
    }
    if (!local.indexReadable) {
        qCritical() << "Translations Download Failed: index file not readable";
    } else {
        for (const QString& skipped : local.index.skipped)
            qWarning().noquote() << skipped;
        if (!local.index.error.isEmpty())
            qCritical().noquote() << local.index.error;
    }
    QMap<QString, Language> found = languagesOf(local);

    for (int row = 0; row < d->languages.size();) {
        Language& language = d->languages[row];
        const auto it = found.constFind(language.key);
        if (it == found.constEnd()) {
            beginRemoveRows(QModelIndex(), row, row);
            d->languages.removeAt(row);
            endRemoveRows();
            continue;
        }
        if (!language.isIdenticalTo(*it)) {
            language.fileName = it->fileName;
            language.fileSize = it->fileSize;
            language.fileSha1 = it->fileSha1;
            language.translated = it->translated;
            language.fuzzy = it->fuzzy;
            language.total = it->total;
            language.localFileType = it->localFileType;
            emit dataChanged(index(row, 0), index(row, 0));
        }
        found.erase(it);
        ++row;
    }

    if (!found.isEmpty()) {
        // The new rows and the re-sort move earlier rows too; views start over.
        beginResetModel();
        for (const Language& language : std::as_const(found))
            d->languages.append(language);
        LanguageOrder(d->services.systemLocale).sort(d->languages);
        endResetModel();
    }
    emit localFilesRead();
}

int TranslationsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->languages.size());
}

int TranslationsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TranslationsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= d->languages.size())
        return QVariant();
    const Language& language = d->languages.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0)
                return language.languageName();
            if (index.column() == 1)
                return QString("%1%").arg(double(language.percentTranslated()), 3, 'f', 1);
            return QVariant();
        case Qt::ToolTipRole:
            return tr("%1:\n%2 translated\n%3 fuzzy\n%4 total")
                .arg(language.key)
                .arg(language.translated)
                .arg(language.fuzzy)
                .arg(language.total);
        case Qt::UserRole:
            return language.key;
        default:
            return QVariant();
    }
}

QVariant TranslationsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return tr("Language");
        if (section == 1)
            return tr("Completeness");
    } else if (role == Qt::ToolTipRole) {
        if (section == 0)
            return tr("The native language name.");
        if (section == 1)
            return tr(
                "Completeness is the percentage of fully translated strings, not counting automatically "
                "guessed ones.");
    }
    return QAbstractListModel::headerData(section, orientation, role);
}

const QList<Language>& TranslationsModel::languages() const
{
    return d->languages;
}

QList<Language>::const_iterator TranslationsModel::findLanguage(const QString& key) const
{
    return std::find_if(d->languages.cbegin(), d->languages.cend(),
                        [&key](const Language& language) { return language.key == key; });
}

std::optional<Language> TranslationsModel::findLanguageAsOptional(const QString& key) const
{
    const auto found = findLanguage(key);
    if (found == d->languages.cend())
        return std::nullopt;
    return *found;
}

QString TranslationsModel::selectedLanguage() const
{
    return d->selectedKey;
}

QModelIndex TranslationsModel::selectedIndex() const
{
    const auto found = findLanguage(d->selectedKey);
    if (found == d->languages.cend())
        return QModelIndex();
    return index(int(found - d->languages.cbegin()), 0);
}

void TranslationsModel::selectStoredLanguage()
{
    const QString stored = d->services.settings->get("Language").toString();
    if (stored.isEmpty()) {
        d->languageUnset = true;
        return;
    }
    const auto found = findLanguage(stored);
    if (found == d->languages.cend() || (found->localFileType == FileType::None && found->key != builtinKey))
        return;
    const StartRead start = std::exchange(d->startRead, {});
    const bool readAhead = start.stored && start.storedKey == stored && start.storedType == found->localFileType;
    if (stored != builtinKey && !readAhead) {
        selectLanguage(stored);
        return;
    }
    ++d->loadsStarted;
    d->pickPending = false;
    d->selectedKey = stored;
    // The first window comes up in the stored language.
    applyLanguage(stored, readAhead ? std::move(*start.stored) : LoadedLanguage());
}

void TranslationsModel::selectLanguage(QString key)
{
    // A load still on the pool is for an earlier pick.
    const quint64 load = ++d->loadsStarted;
    if (key.isEmpty())
        d->languageUnset = true;
    auto found = findLanguage(key);
    if (found == d->languages.cend()) {
        qWarning() << "Selected invalid language" << key << ", defaulting to" << builtinKey;
        key = builtinKey;
        found = findLanguage(key);
    }
    d->selectedKey = key;
    if (key == builtinKey) {
        d->pickPending = false;
        applyLanguage(key, {});
        return;
    }
    d->pickPending = true;
    runOnPoolFor(
        this,
        [files = languageFiles(key, found->localFileType, true), mainThread = thread()] {
            return loadLanguage(files, mainThread);
        },
        [this, load, key](LoadedLanguage loaded) {
            // A later pick decides instead.
            if (load != d->loadsStarted)
                return;
            d->pickPending = false;
            applyLanguage(key, std::move(loaded));
            // The folder may have changed while the files were read.
            reselectIfChanged();
        });
}

LanguageFiles TranslationsModel::languageFiles(const QString& key, FileType type, bool withQt) const
{
    return LanguageFiles{d->folder.absolutePath(), d->services.qtTranslationsPath, key, type, withQt};
}

void TranslationsModel::applyLanguage(const QString& key, LoadedLanguage loaded)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (d->appTranslator) {
        application->removeTranslator(d->appTranslator.get());
        d->appTranslator.reset();
    }
    if (d->qtTranslator) {
        application->removeTranslator(d->qtTranslator.get());
        d->qtTranslator.reset();
    }
    const bool systemLocale = d->services.settings->get("UseSystemLocale").toBool();
    QLocale::setDefault(systemLocale ? QLocale::system() : QLocale(key));
    d->appliedFile.clear();
    d->appliedStamp = {};
    if (key == builtinKey) {
        emit languageApplied(key, true);
        return;
    }
    if (loaded.qtTranslator) {
        if (application->installTranslator(loaded.qtTranslator.get()))
            d->qtTranslator = std::move(loaded.qtTranslator);
        else
            qCritical() << "Loading Qt Language File failed.";
    }
    bool appInstalled = false;
    if (installAppTranslator(std::move(loaded.appTranslator))) {
        d->appliedFile = loaded.appFile;
        d->appliedStamp = loaded.stamp;
        appInstalled = true;
    }
    emit languageApplied(key, appInstalled || d->qtTranslator != nullptr);
}

bool TranslationsModel::installAppTranslator(std::unique_ptr<QTranslator> translator)
{
    if (!translator)
        return false;
    QCoreApplication* application = QCoreApplication::instance();
    if (d->appTranslator) {
        application->removeTranslator(d->appTranslator.get());
        d->appTranslator.reset();
    }
    if (!application->installTranslator(translator.get())) {
        qCritical() << "Installing Application Language File failed.";
        return false;
    }
    d->appTranslator = std::move(translator);
    return true;
}

void TranslationsModel::reselectIfChanged()
{
    // A pick on its way reads the files itself, and looks again when it lands.
    if (d->pickPending)
        return;
    const auto found = findLanguage(d->selectedKey);
    if (d->selectedKey == builtinKey || found == d->languages.cend())
        return;
    const QString key = d->selectedKey;
    const FileType type = found->localFileType;
    const QString file = type == FileType::None ? QString() : appFileName(key, type);
    // Installing a translator retranslates every window; the same file in effect needs none of that.
    if (file == d->appliedFile && (file.isEmpty() || d->fileStamps.value(file) == d->appliedStamp))
        return;
    if (file.isEmpty()) {
        selectLanguage(key);
        return;
    }
    const quint64 load = ++d->loadsStarted;
    runOnPoolFor(
        this,
        [files = languageFiles(key, type, false), mainThread = thread()] { return loadLanguage(files, mainThread); },
        [this, load, key](LoadedLanguage loaded) {
            // A later pick or read decides instead.
            if (load != d->loadsStarted || key != d->selectedKey || !loaded.appTranslator)
                return;
            if (installAppTranslator(std::move(loaded.appTranslator))) {
                d->appliedFile = loaded.appFile;
                d->appliedStamp = loaded.stamp;
            }
        });
}

void TranslationsModel::setUseSystemLocale(bool useSystemLocale)
{
    d->services.settings->set("UseSystemLocale", useSystemLocale);
    QLocale::setDefault(useSystemLocale ? QLocale::system() : QLocale(d->selectedKey));
}

void TranslationsModel::updateLanguage(const QString& key)
{
    if (key == builtinKey) {
        qWarning() << "Cannot update builtin language" << key;
        return;
    }
    if (findLanguage(key) == d->languages.cend()) {
        qWarning() << "Cannot update invalid language" << key;
        return;
    }
    downloadTranslation(key);
}

void TranslationsModel::downloadIndex()
{
    if (d->indexDownload.get() || d->translationJob.get())
        return;
    qDebug() << "Downloading Translations Index...";
    auto job = makeShared<NetJob>("Translations Index", *d->services.net);
    const MetaEntry::Ptr entry =
        d->services.net->metacache()->revalidationEntry(translationsCacheBase, TranslationIndex::fileName);
    job->addNetAction(Net::Download::makeCached(QUrl(d->services.baseUrl + TranslationIndex::fileName), entry));
    job->setAskRetry(false);
    connect(job.get(), &NetJob::failed, this, &TranslationsModel::indexFailed);
    connect(job.get(), &NetJob::succeeded, this, &TranslationsModel::indexReceived);
    d->indexDownload.set(job, Task::ChildSlot::Forward::Nothing);
    job->start();
}

bool TranslationsModel::isDownloadingIndex() const
{
    return d->indexDownload.get() != nullptr;
}

bool TranslationsModel::isDownloadingTranslation() const
{
    return d->translationJob.get() != nullptr;
}

void TranslationsModel::indexReceived()
{
    qDebug() << "Got translations index!";
    d->indexDownload.take();
    reloadLocalFilesThen([this] {
        if (d->languageUnset) {
            QString key = d->services.systemLocale;
            if (findLanguage(key) == d->languages.cend())
                key = systemLanguage();
            selectLanguage(key);
            d->services.settings->set("Language", d->selectedKey);
            d->languageUnset = false;
        }
        if (d->selectedKey != builtinKey)
            updateLanguage(d->selectedKey);
    });
}

void TranslationsModel::indexFailed(QString reason)
{
    qCritical() << "Translations Index Download Failed:" << reason;
    d->indexDownload.take();
}

void TranslationsModel::downloadTranslation(const QString& key)
{
    if (d->translationJob.get()) {
        d->queuedKey = key;
        return;
    }
    const auto found = findLanguage(key);
    if (found == d->languages.cend()) {
        qWarning() << "Will not download an unknown translation" << key;
        return;
    }
    // Only what the index names, with a checksum, is fetched: a gettext file of the folder has neither.
    if (!isUsableLanguageKey(key) || !TranslationIndex::isUsableFileName(found->fileName) ||
        !isSha1HexText(found->fileSha1)) {
        qWarning() << "Will not download a translation the index does not name with a checksum" << key;
        return;
    }
    d->downloadingKey = key;
    const MetaEntry::Ptr entry =
        d->services.net->metacache()->revalidationEntry(translationsCacheBase, compiledTranslationFileName(key));
    const Net::Download::Ptr download = Net::Download::makeCached(QUrl(d->services.baseUrl + found->fileName), entry);
    download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, found->fileSha1));
    download->setProgress(download->getProgressValue(), found->fileSize);

    auto job = makeShared<NetJob>("Translation for " + key, *d->services.net);
    job->addNetAction(download);
    job->setAskRetry(false);
    connect(job.get(), &NetJob::succeeded, this, &TranslationsModel::dlGood);
    connect(job.get(), &NetJob::failed, this, &TranslationsModel::dlFailed);
    d->translationJob.set(job, Task::ChildSlot::Forward::Nothing);
    job->start();
}

void TranslationsModel::downloadNext()
{
    if (d->queuedKey.isEmpty())
        return;
    const QString key = std::exchange(d->queuedKey, QString());
    downloadTranslation(key);
}

void TranslationsModel::dlGood()
{
    qDebug() << "Got translation:" << d->downloadingKey;
    if (d->downloadingKey == d->selectedKey)
        reloadLocalFilesThen([this] { reselectIfChanged(); });
    d->translationJob.take();
    downloadNext();
}

void TranslationsModel::dlFailed(QString reason)
{
    qCritical() << "Translations Download Failed:" << reason;
    d->translationJob.take();
    downloadNext();
}

void TranslationsModel::translationDirChanged(const QString& path)
{
    qDebug() << "Dir changed:" << path;
    if (d->languageUnset)
        return;
    reloadLocalFilesThen([this] { reselectIfChanged(); });
}

QString TranslationsModel::systemLanguage() const
{
    return d->services.systemLocale.section('_', 0, 0);
}
