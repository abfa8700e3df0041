#pragma once

#include <QString>
#include <QStringList>

namespace Commandline {
// Splits a user-typed argument string at spaces; single or double quotes group, a backslash escapes inside quotes.
QStringList splitArgs(const QString& args);
}  // namespace Commandline
