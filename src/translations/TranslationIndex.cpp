/*
 * Turns the bytes of the translation index into a list of languages, and decides which file names
 * may be taken from it. read checks the type and version first, then goes through the entries. An
 * unusable key or file name costs only its own entry, noted in `skipped`, while a JsonException
 * ends the read with `error` set. readIndexedLanguage fills one Language; it takes a bad count as
 * 0 but throws on a bad size.
 */
#include "TranslationIndex.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <limits>

#include "filesystem/ConfinedPath.h"
#include "util/Json.h"

namespace {
constexpr qint64 translationCountLimit = std::numeric_limits<quint32>::max();

// A count that is missing, not an integral number or out of range counts as 0.
qint64 readTranslationCount(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // 2.5 fails the floor test and -1 the range test. The upper limit lets the later casts to
    // quint32 keep the value.
    if (!(number >= 0 && number <= double(translationCountLimit)) || std::floor(number) != number)
        return 0;
    return qint64(number);
}

Language readIndexedLanguage(const QString& key, const QJsonObject& object)
{
    Language language(key);
    const qint64 translated = readTranslationCount(object, "translated");
    const qint64 untranslated = readTranslationCount(object, "untranslated");
    const qint64 fuzzy = readTranslationCount(object, "fuzzy");
    language.translated = quint32(translated);
    language.fuzzy = quint32(fuzzy);
    // Added up as qint64, where three full counts fit, and then capped: 4294967295 + 1 gives
    // 4294967295 instead of wrapping to 0.
    language.total = quint32(std::min(translated + untranslated + fuzzy, translationCountLimit));
    language.fileName = Json::requireIsType<QString>(object, "file");
    language.fileSha1 = Json::requireIsType<QString>(object, "sha1");
    const std::optional<qint64> size = Json::toWholeNumber(object.value("size"));
    // The last test compares the result with the JSON number itself, so a size altered by the
    // conversion is refused.
    if (!size || *size < 0 || double(*size) != object.value("size").toDouble())
        throw Json::JsonException(QString("'size' of %1 is not a file size").arg(key));
    language.fileSize = *size;
    return language;
}
}  // namespace

TranslationIndex TranslationIndex::read(const QByteArray& data)
{
    // Made before the try block, so that what was gathered before an exception is still returned.
    TranslationIndex index;
    try {
        const QJsonObject root = Json::requireObject(Json::requireDocument(data, "Translations index"));
        const QString fileType = Json::requireIsType<QString>(root, "file_type");
        if (fileType != "OVX-TRANSLATION-INDEX") {
            index.error = "Translations Download Failed: index file is of unknown file type " + fileType;
            return index;
        }
        const int version = Json::requireIsType<int>(root, "version");
        if (version > 2) {
            index.error =
                "Translations Download Failed: index file is of unknown format version " + QString::number(version);
            return index;
        }
        const QJsonObject languages = Json::requireIsType<QJsonObject>(root, "languages");
        // A JSON object's keys come in sorted order.
        for (auto it = languages.constBegin(); it != languages.constEnd(); ++it) {
            const QJsonObject entry = Json::requireIsType<QJsonObject>(it.value(), it.key());
            // Tested before the fields are read, so a bad size under an unusable key does not end
            // the whole read.
            if (!isUsableLanguageKey(it.key())) {
                index.skipped << "Skipping a translation with an unusable key: " + it.key().left(64);
                continue;
            }
            Language language = readIndexedLanguage(it.key(), entry);
            if (!isUsableFileName(language.fileName)) {
                index.skipped << QString("Skipping translation %1 with an unusable file: %2")
                                     .arg(it.key(), language.fileName.left(200));
                continue;
            }
            index.languages.append(language);
        }
    } catch (const Json::JsonException&) {
        index.error = "Translations Download Failed: index file could not be parsed as json";
    }
    return index;
}

// Used by read and again by the model before it builds a download address. Refusing ':' keeps out
// a scheme as well as a drive letter. The ".." test compares whole parts, split at either kind of
// slash, so a part such as "a..b" is not refused by it.
bool TranslationIndex::isUsableFileName(const QString& file)
{
    if (file.isEmpty() || file.startsWith('/') || file.startsWith('\\') || file.contains(':'))
        return false;
    // Also "a/../b", which would stay below the base once cleaned: a name from the index is taken as it is.
    if (file.split(QRegularExpression("[/\\\\]")).contains(".."))
        return false;
    // Query, fragment and escapes would let the address say more than the name.
    if (file.contains('?') || file.contains('#') || file.contains('%'))
        return false;
    return FS::ConfinedPath::checkRelative(file) == FS::ConfinedPath::Refusal::None;
}
