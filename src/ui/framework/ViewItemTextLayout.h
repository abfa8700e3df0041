#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QTextLayout;

// Breaks a layout's text into lines of the given width; returns each line's natural width and text, and
// the total height of all lines through height.
QList<QPair<qreal, QString>> viewItemTextLayout(QTextLayout& textLayout, int lineWidth, qreal& height);
