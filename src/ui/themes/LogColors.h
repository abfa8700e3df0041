#pragma once

#include <QColor>
#include <QMap>

#include "logs/MessageLevel.h"

// Colours of log lines by level; a level missing from a map has no colour of its own.
struct LogColors
{
    QMap<MessageLevel, QColor> background;
    QMap<MessageLevel, QColor> foreground;
};
