// The translation service's index as the language list reads it. Whatever the reply, every language taken
// has a key fit for a file name and a file that stays below the service's address, keys come once each and
// in order, and the counts add up.
#include <QUrl>

#include "FuzzSupport.h"
#include "translations/TranslationIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TranslationIndex index = TranslationIndex::read(Fuzz::bytes(data, size));
    QString previous;
    for (const Language& language : index.languages) {
        FUZZ_CHECK(isUsableLanguageKey(language.key), language.key);
        FUZZ_CHECK(TranslationIndex::isUsableFileName(language.fileName), language.fileName);
        // Joined to the address as the download joins it; cleaned, it must still name a file below it.
        const QUrl address(QStringLiteral("https://translations.invalid/base/") + language.fileName);
        FUZZ_CHECK(address.host() == QStringLiteral("translations.invalid") &&
                       address.adjusted(QUrl::NormalizePathSegments).path().startsWith(QStringLiteral("/base/")),
                   language.fileName);
        FUZZ_CHECK(previous.isEmpty() || previous < language.key, previous + " " + language.key);
        FUZZ_CHECK(language.fileSize >= 0, language.key);
        FUZZ_CHECK(language.total >= language.translated && language.total >= language.fuzzy, language.key);
        const float percent = language.percentTranslated();
        FUZZ_CHECK(percent >= 0.0f && percent <= 100.0f, QString::number(double(percent)));
        previous = language.key;
    }
    return 0;
}
