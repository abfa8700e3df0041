#pragma once

#include <QString>

#include "settings/SettingKey.h"

// The launcher-wide settings of the profilers and external tools. The names are what settings files hold.
namespace ToolSettings {
// The JProfiler install folder.
inline const SettingKey<QString> jProfilerPath{"JProfilerPath"};
inline const SettingKey<int> jProfilerPort{"JProfilerPort", 42042};
// The VisualVM program; its default is the one found on the search path, looked up on the pool once
// registered (empty until then).
inline const SettingKey<QString> jVisualVMPath{"JVisualVMPath"};
// The MCEdit folder.
inline const SettingKey<QString> mcEditPath{"MCEditPath"};
}  // namespace ToolSettings
