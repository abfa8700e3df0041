/*
 * Adjusts, mixes and compares colours. The shading functions convert to KHCY, change luma and
 * chroma there, limit both to 0 to 1 and convert back, so hue is left alone. Mixing works directly
 * on the RGB channels instead, and overlaying lets QPainter do the blending on a single pixel.
 * tint() combines the two ways, searching for a mixture with a wanted contrast.
 */
#include "Rainbow.h"

#include <QImage>
#include <cmath>

#include "KHCY.h"

namespace {
double rainbowClamp(double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    return x;
}

// The order of the arguments does not matter. The added 0.05 keeps the divisor above zero, so the
// ratio runs from 1 for equal lumas to 21 for black against white.
double rainbowContrastOfLumas(double y1, double y2)
{
    if (y1 > y2)
        return (y1 + 0.05) / (y2 + 0.05);
    return (y2 + 0.05) / (y1 + 0.05);
}
}  // namespace

double Rainbow::luma(const QColor& color)
{
    return KHCY(color).y;
}

void Rainbow::getHcy(const QColor& color, double* h, double* c, double* y, double* a)
{
    if (!h || !c || !y)
        return;
    const KHCY khcy(color);
    *h = khcy.h;
    *c = khcy.c;
    *y = khcy.y;
    if (a)
        *a = khcy.a;
}

double Rainbow::contrastRatio(const QColor& c1, const QColor& c2)
{
    return rainbowContrastOfLumas(luma(c1), luma(c2));
}

QColor Rainbow::lighten(const QColor& color, double amount, double chromaInverseGain)
{
    KHCY c(color);
    // Shrinks the distance to white: luma 0.2 with amount 0.5 becomes 1 - 0.5 * 0.8 = 0.6. Chroma
    // is treated alike, so a chromaInverseGain below 1 raises it.
    c.y = 1.0 - rainbowClamp((1.0 - amount) * (1.0 - c.y));
    c.c = 1.0 - rainbowClamp(chromaInverseGain * (1.0 - c.c));
    return c.qColor();
}

QColor Rainbow::darken(const QColor& color, double amount, double chromaGain)
{
    KHCY c(color);
    c.y = rainbowClamp((1.0 - amount) * c.y);
    c.c = rainbowClamp(chromaGain * c.c);
    return c.qColor();
}

QColor Rainbow::shade(const QColor& color, double lumaAmount, double chromaAmount)
{
    KHCY c(color);
    c.y = rainbowClamp(c.y + lumaAmount);
    c.c = rainbowClamp(c.c + chromaAmount);
    return c.qColor();
}

QColor Rainbow::tint(const QColor& base, const QColor& color, double amount)
{
    // The negation also sends a NaN amount back to the base.
    if (!(amount > 0))
        return base;
    if (amount >= 1)
        return color;

    const double yb = luma(base);
    const double ri = rainbowContrastOfLumas(yb, luma(color));
    // The cube keeps small amounts subtle: with a contrast of 4 between the inputs, amount 0.5
    // aims at 1 + 5 * 0.125 = 1.625.
    const double rg = 1 + (ri + 1) * amount * amount * amount;
    double lower = 0;
    double upper = 1;
    QColor result;
    // A fixed number of halvings: the answer is the last candidate, reached target or not.
    for (int i = 0; i < 12; ++i) {
        const double a = 0.5 * (lower + upper);
        // The power makes the colour run ahead of the luma: at a = 0.5 the mixture is already
        // about 0.81 of the way, while the next line grants only half of its luma change.
        KHCY candidate(mix(base, color, std::pow(a, 0.3)));
        candidate.y = yb + (candidate.y - yb) * a;
        result = candidate.qColor();
        if (rainbowContrastOfLumas(yb, luma(result)) > rg)
            upper = a;
        else
            lower = a;
    }
    return result;
}

QColor Rainbow::mix(const QColor& c1, const QColor& c2, double bias)
{
    // NaN has to be caught by name, since it would fail both range comparisons and spread into the
    // channels.
    if (std::isnan(bias) || bias <= 0.0)
        return c1;
    if (bias >= 1.0)
        return c2;
    auto channel = [bias](float from, float to) { return float(double(from) + (double(to) - double(from)) * bias); };
    return QColor::fromRgbF(channel(c1.redF(), c2.redF()), channel(c1.greenF(), c2.greenF()),
                            channel(c1.blueF(), c2.blueF()), channel(c1.alphaF(), c2.alphaF()));
}

QColor Rainbow::overlayColors(const QColor& base, const QColor& paint, QPainter::CompositionMode comp)
{
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QColor opaqueBase = base;
    opaqueBase.setAlpha(255);
    // The new image's pixel is uninitialised; an opaque fill replaces it completely, so nothing of
    // it reaches the result.
    p.fillRect(0, 0, 1, 1, opaqueBase);
    p.setCompositionMode(comp);
    p.fillRect(0, 0, 1, 1, paint);
    p.end();
    return QColor::fromRgba(img.pixel(0, 0));
}
