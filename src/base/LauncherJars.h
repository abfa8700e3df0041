#pragma once

#include <QString>

namespace LauncherJars {
// The first of rootPath/jars, <program folder>/jars and <program folder>/../jars that holds the jar;
// a null text when none does.
QString find(const QString& jarFile, const QString& rootPath);
}  // namespace LauncherJars
