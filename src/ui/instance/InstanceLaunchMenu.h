#pragma once

#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "accounts/LaunchMode.h"

class BaseInstance;
class BaseProfilerFactory;
class QMenu;

// The drop-down menu of a Launch button (main window and instance window). Menus are widgets, so they are
// made here and not by the instance: a game instance offers its launch modes and the choice of profiler.
namespace InstanceLaunchMenu {
using ProfilerMap = QMap<QString, std::shared_ptr<BaseProfilerFactory>>;
using LaunchRequest = std::function<void(BaseInstance* instance, LaunchMode mode)>;

// Empties `menu` and fills it for `instance` (may be null, or of a kind without launch modes: the menu
// stays empty). The profiler choice is written to the instance setting "Profiler".
void fill(QMenu* menu, BaseInstance* instance, const ProfilerMap& profilers, const LaunchRequest& launch);
}  // namespace InstanceLaunchMenu
