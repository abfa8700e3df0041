/*
 * Gives languages their display name, completeness and place in the list, and tells which keys are
 * usable. The list order goes by rank, then lower-cased display name, then key. The comparison
 * operator and sort each build that triple themselves, so a change to one has to be made in the
 * other.
 */
#include "Language.h"

#include <QRegularExpression>
#include <algorithm>
#include <tuple>
#include <vector>

// The model updates a listed row only when this is false, so a new field has to be compared here
// and copied there.
bool Language::isIdenticalTo(const Language& other) const
{
    return key == other.key && fileName == other.fileName && fileSize == other.fileSize && fileSha1 == other.fileSha1 &&
           translated == other.translated && fuzzy == other.fuzzy && total == other.total &&
           localFileType == other.localFileType;
}

QString Language::languageName() const
{
    QString name;
    if (key == "ja_KANJI")
        name = locale.nativeLanguageName() + QString::fromUtf8(" (漢字)");
    else if (key == "es_UY")
        name = QString::fromUtf8("Español de Latinoamérica");
    else if (key == "en_NZ")
        name = "New Zealand English";
    else if (key == "en@pirate")
        name = "Tongue of the High Seas";
    else if (key == "en@uwu")
        name = "Cute Engwish";
    else if (key == "tok")
        name = "toki pona";
    else if (key == "nan")
        name = QString::fromUtf8("閩南語");
    else
        name = locale.nativeLanguageName();
    return name.isEmpty() ? key : name;
}

float Language::percentTranslated() const
{
    if (total == 0)
        return 100.0f;
    // Fuzzy strings count in the total but not as translated: 80 translated, 15 untranslated and 5
    // fuzzy give 80 * 100 / 100 = 80.
    return float(translated) * 100.0f / float(total);
}

LanguageOrder::LanguageOrder(const QString& systemLocaleName)
    : m_locale(systemLocaleName), m_language(systemLocaleName.section('_', 0, 0))
{}

// On a de_DE system the key de_DE gets 0, de gets 1, and de_AT gets 2 like the rest.
int LanguageOrder::rank(const QString& key) const
{
    if (key == m_locale)
        return 0;
    if (key == m_language)
        return 1;
    return 2;
}

bool LanguageOrder::operator()(const Language& a, const Language& b) const
{
    return std::make_tuple(rank(a.key), a.languageName().toLower(), a.key) <
           std::make_tuple(rank(b.key), b.languageName().toLower(), b.key);
}

void LanguageOrder::sort(QList<Language>& languages) const
{
    // Display names cost a locale look-up each, so every one is made once.
    struct SortKey
    {
        int rank;
        QString name;
        QString key;
        qsizetype index;
    };
    std::vector<SortKey> keys;
    keys.reserve(languages.size());
    for (qsizetype i = 0; i < languages.size(); ++i)
        keys.push_back({rank(languages[i].key), languages[i].languageName().toLower(), languages[i].key, i});
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        return std::tie(a.rank, a.name, a.key) < std::tie(b.rank, b.name, b.key);
    });
    QList<Language> sorted;
    sorted.reserve(languages.size());
    for (const SortKey& key : keys)
        sorted.append(std::move(languages[key.index]));
    languages = std::move(sorted);
}

bool isUsableLanguageKey(const QString& key)
{
    // No dot or slash gets through, so a key can neither name another folder nor shift the first
    // dot, where the model cuts a file name into key and suffix.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern("[A-Za-z0-9_@-]{1,32}"));
    return pattern.match(key).hasMatch();
}
