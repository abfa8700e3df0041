#pragma once

#include <QHash>
#include <QImage>
#include <QString>

class SkinModel;

// Where the preview takes the skin it shows first from.
class SkinProvider
{
public:
    virtual ~SkinProvider() = default;
    // Owned by the provider; null when there is none.
    virtual SkinModel* getSelectedSkin() = 0;
    // The cape images the provider knows, by cape id.
    virtual QHash<QString, QImage> capes() = 0;
};
