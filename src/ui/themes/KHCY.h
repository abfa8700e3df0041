#pragma once

#include <QColor>

// A colour in the hue-chroma-luma space: luma is perceived brightness, so shading in this space keeps the
// hue and changes brightness the way the eye sees it. Fields may be edited freely; qColor() normalises them.
class KHCY
{
public:
    explicit KHCY(const QColor& color);

    QColor qColor() const;

    double h = 0;  // fraction of the colour circle; may be slightly negative before normalising
    double c = 0;
    double y = 0;
    double a = 0;
};
