#pragma once

#include <QDebug>

// Streams of the standard log that already carry the "[Theme]" prefix.
QDebug themeWarningLog();
QDebug themeDebugLog();
