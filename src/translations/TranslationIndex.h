#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "translations/Language.h"

// The translation service's index_v2.json: which languages exist, how complete each is, and where its
// compiled file lies (with size and SHA-1).
struct TranslationIndex
{
    static constexpr const char* fileName = "index_v2.json";

    // Languages read, in key order. After an error the ones read before it are kept.
    QList<Language> languages;
    // The critical log line when the index was refused or broke off; empty when it was read whole.
    QString error;
    // Entries left out because their key or file could not be used, one log line each.
    QStringList skipped;

    static TranslationIndex read(const QByteArray& data);
    // A "file" member that stays below the base address: relative, no "..", no scheme, no leading slash.
    static bool isUsableFileName(const QString& file);
};
