// INI files: whatever loads must save and load back with the same keys and values, since a settings file
// that is read is rewritten from memory after every change; only keys read apart from their normal form,
// which no lookup of a setting reaches, are left out.
#include <QDebug>
#include <QDir>

#include "FuzzSupport.h"
#include "settings/INIFile.h"
#include "settings/INIReader.h"

namespace {
bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
}

// Qt may hand a list of texts back as a list of variants holding those texts; settings read both alike.
bool sameSetting(const QVariant& a, const QVariant& b)
{
    if (isList(a) && isList(b))
        return a.toStringList() == b.toStringList();
    return a == b;
}

QString describe(const QString& key, const QVariant& before, const QVariant& after)
{
    QString text;
    QDebug(&text) << key << before << "read back as" << after;
    return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    INIFile loaded;
    if (!loaded.loadFile(Fuzz::bytes(data, size)))
        return 0;
    const QString path = Fuzz::freshScratchFolder() + "/settings.cfg";
    FUZZ_CHECK(loaded.saveFile(path), path);
    INIFile reread;
    FUZZ_CHECK(reread.loadFile(path), path);
    qsizetype plainKeys = 0;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        // A key read apart from its normal form is not written: no lookup of a setting reaches it.
        if (INIReader::normalizedKey(it.key()) != it.key())
            continue;
        ++plainKeys;
        FUZZ_CHECK(reread.contains(it.key()), it.key());
        FUZZ_CHECK(sameSetting(reread.value(it.key()), it.value()),
                   describe(it.key(), it.value(), reread.value(it.key())));
    }
    FUZZ_CHECK(reread.size() == plainKeys, QStringList(reread.keys()).join(", "));
    return 0;
}
