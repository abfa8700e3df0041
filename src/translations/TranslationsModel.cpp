#include "TranslationsModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileSystemWatcher>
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
#include "settings/SettingsObject.h"
#include "tasks/ChildSlot.h"
#include "translations/POTranslator.h"
#include "translations/TranslationIndex.h"
#include "util/StringUtils.h"

namespace {
constexpr const char* translationsCacheBase = "translations";

QString compiledTranslationFileName(const QString& key)
{
    return "ovx_" + key + ".qm";
}

bool isSha1HexText(const QString& text)
{
    return text.size() == 40 && StringUtils::isHexDigits(text);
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
    QFileSystemWatcher* watcher = nullptr;
    bool languageUnset = false;
};

TranslationsModel::TranslationsModel(const QString& path, Services services, QObject* parent)
    : QAbstractListModel(parent), d(std::make_unique<Private>(this))
{
    if (!services.baseUrl.endsWith('/'))
        services.baseUrl += '/';
    d->services = std::move(services);
    d->folder = QDir(path);
    d->selectedKey = d->services.settings->get("Language").toString();
    FS::ensureFolderPathExists(d->folder.path());
    reloadLocalFiles();
    d->watcher = new QFileSystemWatcher(this);
    connect(d->watcher, &QFileSystemWatcher::directoryChanged, this, &TranslationsModel::translationDirChanged);
    d->watcher->addPath(d->folder.canonicalPath());
}

TranslationsModel::~TranslationsModel() = default;

void TranslationsModel::reloadLocalFiles()
{
    QMap<QString, Language> found;
    found.insert(builtinKey, Language(builtinKey));
    if (!d->folder.exists(TranslationIndex::fileName)) {
        if (d->services.fetchMissingIndex)
            downloadIndex();
        return;
    }

    QByteArray data;
    bool readable = true;
    try {
        data = FS::read(d->folder.absoluteFilePath(TranslationIndex::fileName));
    } catch (const FS::FileSystemException&) {
        qCritical() << "Translations Download Failed: index file not readable";
        readable = false;
    }
    if (readable) {
        const TranslationIndex index = TranslationIndex::read(data);
        for (const QString& skipped : index.skipped)
            qWarning().noquote() << skipped;
        if (!index.error.isEmpty())
            qCritical().noquote() << index.error;
        for (const Language& language : index.languages)
            found.insert(language.key, language);
    }

    const QStringList files = d->folder.entryList({"ovx_*.qm", "*.po"}, QDir::Files, QDir::Unsorted);
    for (const QString& file : files) {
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

    if (found.isEmpty())
        return;
    // The new rows and the re-sort move earlier rows too; views start over.
    beginResetModel();
    for (const Language& language : std::as_const(found))
        d->languages.append(language);
    LanguageOrder(d->services.systemLocale).sort(d->languages);
    endResetModel();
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
    if (found != d->languages.cend() && (found->localFileType != FileType::None || found->key == builtinKey))
        selectLanguage(stored);
}

bool TranslationsModel::selectLanguage(QString key)
{
    if (key.isEmpty())
        d->languageUnset = true;
    auto found = findLanguage(key);
    if (found == d->languages.cend()) {
        qWarning() << "Selected invalid language" << key << ", defaulting to" << builtinKey;
        key = builtinKey;
        found = findLanguage(key);
    }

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

    if (key == builtinKey) {
        d->selectedKey = key;
        return true;
    }

    auto qtTranslator = std::make_unique<QTranslator>();
    if (qtTranslator->load("qt_" + key, d->services.qtTranslationsPath)) {
        qDebug() << "Loading Qt Language File for" << key << "...";
        if (application->installTranslator(qtTranslator.get()))
            d->qtTranslator = std::move(qtTranslator);
        else
            qCritical() << "Loading Qt Language File failed.";
    }

    std::unique_ptr<QTranslator> appTranslator;
    if (found != d->languages.cend() && found->localFileType == FileType::Qm) {
        appTranslator = std::make_unique<QTranslator>();
        if (appTranslator->load("ovx_" + key, d->folder.absolutePath())) {
            qDebug() << "Loading Application Language File for" << key << "...";
            if (application->installTranslator(appTranslator.get())) {
                d->appTranslator = std::move(appTranslator);
                d->selectedKey = key;
                return true;
            }
            qCritical() << "Installing Application Language File failed.";
        }
    } else if (found != d->languages.cend() && found->localFileType == FileType::Po) {
        qDebug() << "Loading Application Language File for" << key << "...";
        appTranslator = std::make_unique<POTranslator>(FS::PathCombine(d->folder.absolutePath(), key + ".po"));
        if (appTranslator->isEmpty()) {
            qCritical() << "Loading Application Language File failed.";
        } else if (application->installTranslator(appTranslator.get())) {
            d->appTranslator = std::move(appTranslator);
            d->selectedKey = key;
            return true;
        } else {
            qCritical() << "Installing Application Language File failed.";
        }
    }
    d->selectedKey = key;
    return d->qtTranslator != nullptr;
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
        d->services.net->metacache()->resolveEntry(translationsCacheBase, TranslationIndex::fileName);
    entry->setStale(true);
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
    reloadLocalFiles();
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
        d->services.net->metacache()->resolveEntry(translationsCacheBase, compiledTranslationFileName(key));
    entry->setStale(true);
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
        selectLanguage(d->selectedKey);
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
    if (!d->languageUnset)
        reloadLocalFiles();
    selectLanguage(d->selectedKey);
}

QString TranslationsModel::systemLanguage() const
{
    return d->services.systemLocale.section('_', 0, 0);
}
