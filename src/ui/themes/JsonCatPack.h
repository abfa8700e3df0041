#pragma once

#include <QDate>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>

#include "BasicCatPack.h"

// A day of no particular year.
struct PartialDate
{
    int month = 1;
    int day = 1;
};

// Month and day of a catpack.json date; missing or fractional values count as 1, then both are limited.
PartialDate partialDate(const QJsonObject& date);
// The date, with the day lowered to the length of that month.
QDate ensureDay(int year, int month, int day);

// A folder with catpack.json: a default picture (or folder of pictures) and dated variants.
class JsonCatPack final : public BasicCatPack
{
public:
    struct Variant
    {
        QString path;
        PartialDate startTime;
        PartialDate endTime;
    };

    // Throws Json::JsonException or FS::FileSystemException when the manifest cannot be used.
    explicit JsonCatPack(const QFileInfo& manifest);

    using BasicCatPack::path;
    QString path(const QDate& date) const override;

    QString defaultPath() const { return m_defaultPath; }
    const QList<Variant>& variants() const { return m_variants; }

private:
    QString m_defaultPath;
    QList<Variant> m_variants;
};
