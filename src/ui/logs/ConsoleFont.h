#pragma once

#include <QFont>

class SettingsObject;

// The console font of the log pages from "ConsoleFont" and "ConsoleFontSize" (11 points when the size
// is not a number).
QFont consoleFont(const SettingsObject* settings);
