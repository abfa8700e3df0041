#pragma once

#include <QList>
#include <QLocale>
#include <QString>

// The best translation file of a language in the translations folder; a larger value wins when both exist.
enum class FileType { None = 0, Qm = 1, Po = 2 };

// One user-interface language: its key (en_US, de, pt_BR, en@pirate), what the translation index says of its
// compiled file, and which file lies in the folder.
struct Language
{
    Language() = default;
    explicit Language(const QString& key) : key(key), locale(key) {}

    // Everything but the locale, which follows from the key.
    bool isIdenticalTo(const Language& other) const;
    QString languageName() const;
    // Translated strings as a share of all, 100 when the index counts none.
    float percentTranslated() const;

    QString key;
    QLocale locale;
    // Path of the compiled file below the translation files' base address, as the index names it.
    QString fileName;
    qint64 fileSize = 0;
    // Hex SHA-1 of that file.
    QString fileSha1;
    quint32 translated = 0;
    quint32 fuzzy = 0;
    quint32 total = 0;
    FileType localFileType = FileType::None;
};

// The order of the language list: the system's exact locale first, then its language, then the rest by
// lower-cased display name (the key breaks ties, so the order is total and the sort deterministic).
class LanguageOrder final
{
public:
    // `systemLocaleName` as QLocale names it, with an underscore between its parts (de_DE).
    explicit LanguageOrder(const QString& systemLocaleName);

    bool operator()(const Language& a, const Language& b) const;
    void sort(QList<Language>& languages) const;

private:
    int rank(const QString& key) const;
    QString m_locale;
    QString m_language;
};

// Keys become file names ("ovx_" + key + ".qm") and names of requests; only plain ones are taken.
bool isUsableLanguageKey(const QString& key);
