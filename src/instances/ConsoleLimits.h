#pragma once

class SettingsObject;

// Console limits read from any settings object that holds "ConsoleMaxLines" and "ConsoleOverflowStop":
// the global settings, or an instance's settings where both pass through to the global ones.
int getConsoleMaxLines(SettingsObject* settings);
bool shouldStopOnConsoleOverflow(SettingsObject* settings);
