#pragma once

#include <QIcon>
#include <QString>
#include <array>

// The image slots of an icon; a higher slot wins over a lower one.
enum IconType : unsigned {
    BuiltIn = 0,
    Supplied = 1,
    FromFile = 2,
    ICONS_TOTAL = 3,
    Unset = 4,
};

// One image slot: a loaded image, or a name to look up in the icon theme.
struct OvxImage
{
    QIcon icon;
    QString themeName;
    QString filePath;

    bool present() const { return !icon.isNull() || !themeName.isEmpty(); }
};

// One entry of the icon catalogue: up to three images, of which the highest present one is shown.
struct OvxIcon
{
    OvxIcon(const QString& key, const QString& name) : key(key), displayName(name) {}

    QString key;
    QString displayName;
    std::array<OvxImage, ICONS_TOTAL> images;
    IconType currentType = Unset;

    IconType type() const { return currentType; }
    QString name() const;
    bool has(IconType t) const;
    QIcon icon() const;
    void replace(IconType t, const QIcon& icon, const QString& path = QString());
    void replace(IconType t, const QString& themeName);
    void remove(IconType t);
    QString getFilePath() const;
    bool isBuiltIn() const { return currentType == BuiltIn; }
};
