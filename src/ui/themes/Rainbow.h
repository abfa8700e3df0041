#pragma once

#include <QColor>
#include <QPainter>

// Colour arithmetic of the widget theme and the previews. Every function is pure.
namespace Rainbow {
double luma(const QColor& color);
// Writes nothing unless h, c and y are all given; a is optional.
void getHcy(const QColor& color, double* h, double* c, double* y, double* a = nullptr);
double contrastRatio(const QColor& c1, const QColor& c2);

QColor lighten(const QColor& color, double amount = 0.5, double chromaInverseGain = 1.0);
QColor darken(const QColor& color, double amount = 0.5, double chromaGain = 1.0);
QColor shade(const QColor& color, double lumaAmount, double chromaAmount = 0.0);
// Moves `base` towards `color` until the contrast between them reaches a target set by `amount`.
QColor tint(const QColor& base, const QColor& color, double amount = 0.3);
QColor mix(const QColor& c1, const QColor& c2, double bias = 0.5);
QColor overlayColors(const QColor& base,
                     const QColor& paint,
                     QPainter::CompositionMode comp = QPainter::CompositionMode_SourceOver);
}  // namespace Rainbow
