#pragma once

#include <QAbstractListModel>
#include <QLibraryInfo>
#include <QLocale>
#include <functional>
#include <memory>
#include <optional>

#include "translations/Language.h"

class QTranslator;
class SettingsObject;
struct LanguageFiles;
struct LoadedLanguage;
struct TranslationFolderRead;
namespace Net {
class Context;
}  // namespace Net

// The catalogue of user-interface languages over the translations folder: the built-in en_US, the
// languages of the translation index and the gettext files in the folder, merged into one sorted list with
// two columns (name, completeness). It also makes the selected language take effect (the framework's and
// the launcher's translators, the default locale) and fetches the index and compiled files, each checked
// against the index's SHA-1, through the download cache base "translations".
class TranslationsModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationsModel)
public:
    struct Services
    {
        // "Language" and "UseSystemLocale".
        SettingsObject* settings = nullptr;
        // The jobs' network; its download cache has the base "translations" on the model's folder.
        const Net::Context* net = nullptr;
        // Address the index and the compiled files are fetched below; a missing final slash is added.
        QString baseUrl;
        // The system's locale name (de_DE), which decides the first rows and the first-run choice.
        QString systemLocale = QLocale::system().name();
        // Where the framework's own translations (qt_de.qm) lie.
        QString qtTranslationsPath = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Whether reading a folder without the index starts fetching it; otherwise only downloadIndex() does,
        // for a start that shows no language list until a window comes.
        bool fetchMissingIndex = true;
    };

    static constexpr const char* builtinKey = "en_US";

    // What a start reads before the model is made: the folder, and the stored language's translators when its
    // files are there. On any thread: it waits for the disk.
    struct StartRead
    {
        std::shared_ptr<const TranslationFolderRead> folder;
        QString storedKey;
        FileType storedType = FileType::None;
        std::shared_ptr<LoadedLanguage> stored;
    };
    static StartRead readAtStart(const QString& path, const QString& storedKey, const QString& qtTranslationsPath);

    // Over the folder at `path` as `read` found it; nothing is read now.
    TranslationsModel(const QString& path, Services services, StartRead read, QObject* parent = nullptr);
    ~TranslationsModel() override;

    // Reads the folder again on the pool; the rows follow when the read lands.
    void reloadLocalFiles();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The entries in list order; for readers that want all of them.
    const QList<Language>& languages() const;
    QList<Language>::const_iterator findLanguage(const QString& key) const;
    std::optional<Language> findLanguageAsOptional(const QString& key) const;
    QString selectedLanguage() const;
    QModelIndex selectedIndex() const;

    // Start-up, before any window: puts the stored language into effect at once when the start's read found
    // a file of it in the folder, so an offline start shows it (read on the pool like any pick when the folder
    // or the setting changed since); an empty setting marks the language as unset, to be chosen
    // when the index arrives. A stored language that is not listed yet stays stored.
    void selectStoredLanguage();
    // Makes `key` the selected language (en_US when it is not listed); its files are read on the pool and it
    // takes effect when they land, unless another pick came meanwhile. The built-in language takes effect at
    // once.
    void selectLanguage(QString key);
    void setUseSystemLocale(bool useSystemLocale);
    void updateLanguage(const QString& key);
    void downloadIndex();

    // Whether an index or a translation download runs.
    bool isDownloadingIndex() const;
    bool isDownloadingTranslation() const;

Q_SIGNALS:
    // A read of the folder was applied to the rows.
    void localFilesRead();
    // The language took effect; `translated` when a translator of it (the launcher's or the framework's) is
    // installed, and always for the built-in language.
    void languageApplied(const QString& key, bool translated);

private Q_SLOTS:
    void indexReceived();
    void indexFailed(QString reason);
    void dlFailed(QString reason);
    void dlGood();
    void translationDirChanged(const QString& path);

private:
    struct Private;

    void reloadLocalFilesThen(std::function<void()> then);
    void applyLocalFiles(const TranslationFolderRead& local);
    LanguageFiles languageFiles(const QString& key, FileType type, bool withQt) const;
    void applyLanguage(const QString& key, LoadedLanguage loaded);
    bool installAppTranslator(std::unique_ptr<QTranslator> translator);
    // Loads the selected language's file again on the pool when it is not the one in effect.
    void reselectIfChanged();
    void downloadTranslation(const QString& key);
    void downloadNext();
    QString systemLanguage() const;

    std::unique_ptr<Private> d;
};
