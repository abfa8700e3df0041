#pragma once

#include <QString>

// Masks user names in home-folder paths, session ids, refresh tokens and device codes before a log
// leaves the launcher.
void anonymizeLog(QString& log);
