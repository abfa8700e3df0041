#pragma once

class IconList;
class InstanceList;
class SettingsObject;

// The launcher-wide services the instance dialogs read: group names, icons and the global settings. None
// is owned; all outlive the dialogs.
struct InstanceDialogServices
{
    InstanceList* instances = nullptr;
    IconList* icons = nullptr;
    SettingsObject* settings = nullptr;
};
