#pragma once

class BaseInstance;
class QMenu;

// The drop-down menu of a Launch button (main window and instance window). Menus are widgets, so they are
// made here and not by the instance: an instance type that offers launch variants or profilers adds its
// entries in this place.
namespace InstanceLaunchMenu {
// Empties `menu` and fills it for `instance` (may be null: the menu stays empty).
void fill(QMenu* menu, BaseInstance* instance);
}  // namespace InstanceLaunchMenu
