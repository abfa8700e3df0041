/*
 * Converts colours between RGB and hue, chroma and luma, in both directions. Channels are raised
 * to a power of 2.2 before any weighing, so luma is a weighted sum of linear light, and the
 * inverse power is applied on the way out. Chroma is relative: it is the share of the greatest
 * spread that the hue and luma allow. Both directions rely on the same three weights, which add up
 * to 1.
 */
#include "KHCY.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double khcyRedWeight = 0.2126;
constexpr double khcyGreenWeight = 0.7152;
constexpr double khcyBlueWeight = 0.0722;

double khcyClamp(double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    return x;
}

double khcyLinear(double x)
{
    return std::pow(khcyClamp(x), 2.2);
}

double khcyEncode(double x)
{
    return std::pow(x, 1.0 / 2.2);
}
}  // namespace

KHCY::KHCY(const QColor& color)
{
    const double r = khcyLinear(double(color.redF()));
    const double g = khcyLinear(double(color.greenF()));
    const double b = khcyLinear(double(color.blueF()));
    a = double(color.alphaF());

    y = khcyRedWeight * r + khcyGreenWeight * g + khcyBlueWeight * b;

    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    // Grey has no hue, and dividing by the spread would be a division by zero.
    if (max == min) {
        h = 0;
    } else {
        const double d = 6.0 * (max - min);
        if (r == max)
            h = (g - b) / d;
        else if (g == max)
            h = (b - r) / d + 1.0 / 3.0;
        else
            h = (r - g) / d + 2.0 / 3.0;
    }

    if (r == g && g == b)
        c = 0;
    else
        c = std::max((y - min) / y, (max - y) / (1 - y));
}

QColor KHCY::qColor() const
{
    double hue = std::fmod(h, 1.0);
    if (hue < 0)
        hue += 1;
    // Written as a negation so that a NaN hue also becomes 0.
    if (!(hue > 0))
        hue = 0;
    hue *= 6.0;

    const double chroma = khcyClamp(c);
    const double luma = khcyClamp(y);

    double th;
    double tm;
    // In each sixth of the circle th is the middle channel of the fully saturated colour and tm is
    // that colour's luma; tm decides which limit chroma runs into first.
    if (hue < 1) {
        th = hue;
        tm = khcyRedWeight + khcyGreenWeight * th;
    } else if (hue < 2) {
        th = 2 - hue;
        tm = khcyGreenWeight + khcyRedWeight * th;
    } else if (hue < 3) {
        th = hue - 2;
        tm = khcyGreenWeight + khcyBlueWeight * th;
    } else if (hue < 4) {
        th = 4 - hue;
        tm = khcyBlueWeight + khcyGreenWeight * th;
    } else if (hue < 5) {
        th = hue - 4;
        tm = khcyBlueWeight + khcyRedWeight * th;
    } else {
        th = 6 - hue;
        tm = khcyRedWeight + khcyBlueWeight * th;
    }

    double tp;
    double to;
    double tn;
    // Up to tm, full chroma brings the lowest channel to 0; above it, full chroma brings the
    // highest to 1. Pure red has th = 0 and luma = tm = 0.2126, so tp = 0.2126 + 0.7874 = 1 while
    // to and tn are 0.
    if (luma <= tm) {
        tp = luma + luma * chroma * (1 - tm) / tm;
        to = luma + luma * chroma * (th - tm) / tm;
        tn = luma - luma * chroma;
    } else {
        const double k = (1 - luma) * chroma;
        tp = luma + k;
        to = luma + k * (th - tm) / (1 - tm);
        tn = luma - k * tm / (1 - tm);
    }
    tp = khcyClamp(tp);
    to = khcyClamp(to);
    tn = khcyClamp(tn);

    double r;
    double g;
    double b;
    // The sector tells which channels are highest, middle and lowest; these branches must match
    // the ones that set th and tm.
    if (hue < 1) {
        r = tp, g = to, b = tn;
    } else if (hue < 2) {
        r = to, g = tp, b = tn;
    } else if (hue < 3) {
        r = tn, g = tp, b = to;
    } else if (hue < 4) {
        r = tn, g = to, b = tp;
    } else if (hue < 5) {
        r = to, g = tn, b = tp;
    } else {
        r = tp, g = tn, b = to;
    }
    return QColor::fromRgbF(float(khcyEncode(r)), float(khcyEncode(g)), float(khcyEncode(b)), float(a));
}
