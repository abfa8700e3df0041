/*
 * Turns a library description into its paths on disk and the downloads that bring its files.
 * storageSuffix gives the relative path, which for a native includes the classifier picked for the
 * context. getApplicableFiles makes absolute paths from it, while plannedFiles pairs it with an
 * address and a checksum that downloadInto later turns into a request. Both give nothing when
 * getProblems finds a bad name or address. "${arch}" stays in the names until these steps expand
 * it into a 32 and a 64 variant.
 */
#include "Library.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QUrl>

#include "base/BuildConfig.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"

namespace {
const QString archToken = QStringLiteral("${arch}");

// The network layer also reads local files; a library address never may.
bool isWebUrl(const QString& text)
{
    const QUrl url(text);
    // The host is required too: "http:file.jar" has a web scheme but names no server.
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

QString withArch(QString text, const QString& bits)
{
    return text.replace(archToken, bits);
}
}  // namespace

Library::Ptr Library::limitedCopy(const Ptr& base)
{
    // Only the pointer to the download record is copied, so both libraries share that record. The
    // flags for rules and excludes stay false in the copy even when its lists are filled.
    auto copy = std::make_shared<Library>();
    copy->m_name = base->m_name;
    copy->m_repositoryUrl = base->m_repositoryUrl;
    copy->m_hint = base->m_hint;
    copy->m_absoluteUrl = base->m_absoluteUrl;
    copy->m_extractExcludes = base->m_extractExcludes;
    copy->m_natives = base->m_natives;
    copy->m_rules = base->m_rules;
    copy->m_storagePrefix = base->m_storagePrefix;
    copy->m_downloads = base->m_downloads;
    copy->m_filename = base->m_filename;
    return copy;
}

bool Library::isActive(const RuntimeContext& context) const
{
    bool active = true;
    if (!m_rules.isEmpty()) {
        // Once there are rules, one of them has to allow the library. Allow followed by Disallow
        // ends inactive; Allow followed by Defer stays active, because Defer leaves the decision
        // as it was.
        RuleAction decision = RuleAction::Disallow;
        for (const Rule& rule : m_rules) {
            const RuleAction result = rule.apply(context);
            if (result != RuleAction::Defer)
                decision = result;
        }
        active = decision == RuleAction::Allow;
    }
    // A native also needs a classifier for this context. The test is for null and not for empty,
    // since an empty classifier is a match.
    if (isNative())
        active = active && !getCompatibleNative(context).isNull();
    return active;
}

QString Library::getCompatibleNative(const RuntimeContext& context) const
{
    auto found = m_natives.constFind(context.getClassifier());
    // The plain system key, such as "linux", is a fallback for legacy architectures only; for
    // others a missing exact key means there is no native.
    if (found == m_natives.cend() && context.isLegacyArch())
        found = m_natives.constFind(context.system);
    if (found == m_natives.cend())
        return {};
    // An empty classifier still counts as found.
    return found->isNull() ? QStringLiteral("") : *found;
}

GradleSpecifier Library::nativeName(const RuntimeContext& context) const
{
    // The classifier is replaced in a copy, so m_name still serializes as it was given.
    GradleSpecifier name = m_name;
    const QString native = getCompatibleNative(context);
    name.setClassifier(native.isNull() ? QString("INVALID") : native);
    return name;
}

QString Library::storageSuffix(const RuntimeContext& context) const
{
    return (isNative() ? nativeName(context) : m_name).toPath(m_filename);
}

QString Library::filename(const RuntimeContext& context) const
{
    if (!m_filename.isEmpty())
        return m_filename;
    return (isNative() ? nativeName(context) : m_name).getFileName();
}

QString Library::displayName(const RuntimeContext& context) const
{
    return m_displayName.isEmpty() ? filename(context) : m_displayName;
}

QString Library::storagePrefix() const
{
    return m_storagePrefix.isEmpty() ? defaultStoragePrefix() : m_storagePrefix;
}

QString Library::absolutePath(const QString& storage, const QString& overridePath) const
{
    // The override folder counts for local libraries only; the others lie below the storage prefix
    // even when a folder is passed.
    if (isLocal() && !overridePath.isEmpty())
        return localFilePath(storage, overridePath);
    return FS::ConfinedPath(storagePrefix(), FS::RemoveInvalidPathChars(storage)).path();
}

QString Library::localFilePath(const QString& storage, const QString& overridePath) const
{
    // The folders of the Maven layout are dropped: "org/lib/1.0/lib-1.0.jar" is expected as
    // "lib-1.0.jar" directly in overridePath. fileName() works on the text and does not look at
    // the disk.
    return FS::ConfinedPath(overridePath, QFileInfo(storage).fileName(), FS::ConfinedPath::OneName).path();
}

void Library::getApplicableFiles(const RuntimeContext& context,
                                 QStringList& jar,
                                 QStringList& native,
                                 QStringList& native32,
                                 QStringList& native64,
                                 const QString& overridePath) const
{
    if (getProblemSeverity() == ProblemSeverity::Error)
        return;
    const auto appendTo = [](QStringList& list, const QString& path) {
        if (!path.isEmpty())
            list.append(path);
    };
    const QString storage = storageSuffix(context);
    if (!isNative()) {
        appendTo(jar, absolutePath(storage, overridePath));
    } else if (storage.contains(archToken)) {
        // Both widths are listed whatever the context is, so the caller has to pick the list that
        // fits the runtime.
        appendTo(native32, absolutePath(withArch(storage, "32"), overridePath));
        appendTo(native64, absolutePath(withArch(storage, "64"), overridePath));
    } else {
        appendTo(native, absolutePath(storage, overridePath));
    }
}

QList<Library::FileDownload> Library::plannedDownloads(const RuntimeContext& context, const QString& storage) const
{
    QList<FileDownload> files;
    // A download record takes precedence even when it is empty: the repository and absolute
    // addresses are then ignored, and a part it lacks yields no file instead of a fallback.
    if (m_downloads) {
        if (isNative()) {
            const QString native = getCompatibleNative(context);
            if (native.isNull()) {
                qDebug().noquote() << "Ignoring native library" << m_name.serialize()
                                   << "because it has no classifier for current OS";
                return {};
            }
            const auto addClassifier = [&](const QString& classifier, const QString& path) {
                // value() gives null for an absent classifier, so of a 32 and 64 pair only the
                // variants the record describes are planned.
                const MojangDownloadInfo::Ptr info = m_downloads->classifiers.value(classifier);
                if (info)
                    files.append({path, info->url, info->sha1});
            };
            if (!native.contains(archToken)) {
                addClassifier(native, storage);
            } else {
                // Classifier and path need the same width, or a file would be stored under the
                // other one's name: "natives-windows-${arch}" is looked up as "natives-windows-32"
                // and then "natives-windows-64".
                addClassifier(withArch(native, "32"), withArch(storage, "32"));
                addClassifier(withArch(native, "64"), withArch(storage, "64"));
            }
        } else if (m_downloads->artifact) {
            files.append({storage, m_downloads->artifact->url, m_downloads->artifact->sha1});
        } else {
            qDebug().noquote() << "Ignoring java library" << m_name.serialize() << "because it has no artifact";
        }
        return files;
    }

    // The absolute address wins over the repository, and the default base comes last. No checksum
    // is known on this way, so the empty sha1 makes downloadInto add no validator.
    QString url;
    if (!m_absoluteUrl.isEmpty())
        url = m_absoluteUrl;
    else if (!m_repositoryUrl.isEmpty())
        url = m_repositoryUrl + (m_repositoryUrl.endsWith('/') ? "" : "/") + storage;
    else
        url = BuildConfig.librariesBaseUrl + storage;
    if (storage.contains(archToken)) {
        files.append({withArch(storage, "32"), withArch(url, "32"), {}});
        files.append({withArch(storage, "64"), withArch(url, "64"), {}});
    } else {
        files.append({storage, url, {}});
    }
    return files;
}

QList<Library::PlannedFile> Library::plannedFiles(const RuntimeContext& context, const QString& overridePath) const
{
    if (getProblemSeverity() == ProblemSeverity::Error) {
        qWarning().noquote() << "Not downloading broken library" << m_name.serialize();
        return {};
    }
    QList<PlannedFile> files;
    // file.storage has its "${arch}" expanded already, so a local native with the token gets two
    // separate local paths.
    for (const FileDownload& file : plannedDownloads(context, storageSuffix(context)))
        files.append(
            {file.storage, file.url, file.sha1, isLocal() ? absolutePath(file.storage, overridePath) : QString()});
    return files;
}

Net::NetRequest::Ptr Library::downloadInto(const PlannedFile& file, const MetaEntry::Ptr& entry) const
{
    // Checked before the entry is changed, so a refused file leaves its state alone. The entry
    // must not be null, as it is dereferenced here.
    if (!FS::ConfinedPath(entry->getBasePath(), file.storage).isValid() || entry->getFullPath().isEmpty()) {
        qWarning().noquote() << "Refusing to store library" << m_name.serialize()
                             << "outside the library folder:" << file.storage;
        return nullptr;
    }
    Net::NetRequest::Options options = Net::NetRequest::Option::MakeEternal;
    if (isAlwaysStale()) {
        // Marking the entry stale gets a request made even for a file that was fresh; any other
        // library gets one only if its entry is stale already.
        entry->setStale(true);
        options |= Net::NetRequest::Option::AcceptLocalFiles;
    } else if (!entry->isStale()) {
        return nullptr;
    }

    Net::NetRequest::Ptr download = Net::ApiDownload::makeCached(QUrl(file.url), entry, options);
    if (!file.sha1.isEmpty()) {
        download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, file.sha1));
        qDebug().noquote() << "Checksummed Download for:" << m_name.serialize() << "storage:" << file.storage
                           << "url:" << file.url << "expected sha1:" << file.sha1;
    } else {
        qDebug().noquote() << "Download for:" << m_name.serialize() << "storage:" << file.storage << "url:" << file.url;
    }
    return download;
}

bool Library::hasPlainStorageNames() const
{
    if (m_name.valid() && !m_name.hasPlainPathParts())
        return false;
    if (!m_filename.isEmpty() && !isPlainPathName(m_filename))
        return false;
    // A classifier becomes part of the file name through nativeName, so each one is tested, not
    // just the one for the current platform.
    for (const QString& classifier : m_natives) {
        if (!classifier.isEmpty() && !isPlainPathName(classifier))
            return false;
    }
    return true;
}

QStringList Library::nonWebUrls() const
{
    QStringList urls;
    for (const QString& url : {m_repositoryUrl, m_absoluteUrl}) {
        if (!url.isEmpty() && !isWebUrl(url))
            urls.append(url);
    }
    if (m_downloads) {
        QList<MojangDownloadInfo::Ptr> records = m_downloads->classifiers.values();
        // The artifact may be null, which the loop below skips. values() returns a list of its
        // own, so the classifier map does not change.
        records.append(m_downloads->artifact);
        // An empty address only says the file comes from elsewhere (an installer makes it): present, it needs
        // no download, and missing, its download fails.
        for (const MojangDownloadInfo::Ptr& record : records) {
            if (record && !record->url.isEmpty() && !isWebUrl(record->url))
                urls.append(record->url);
        }
    }
    return urls;
}

QList<PatchProblem> Library::getProblems() const
{
    // Worked out anew on each call, so a change through a setter counts at once and there is no
    // stored result to keep in step.
    QList<PatchProblem> problems;
    if (!hasPlainStorageNames()) {
        problems.append({ProblemSeverity::Error,
                         QCoreApplication::translate("Library", "Library %1 names a file outside the library folder.")
                             .arg(m_name.serialize())});
    }
    for (const QString& url : nonWebUrls()) {
        problems.append(
            {ProblemSeverity::Error,
             QCoreApplication::translate("Library", "Library %1 has an address that is not a web address: %2")
                 .arg(m_name.serialize(), url)});
    }
    return problems;
}

ProblemSeverity Library::getProblemSeverity() const
{
    // Holds as long as getProblems reports errors only. A milder problem added there would also
    // stop the library's files and downloads through this line.
    return getProblems().isEmpty() ? ProblemSeverity::None : ProblemSeverity::Error;
}
