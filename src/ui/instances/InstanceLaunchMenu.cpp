#include "InstanceLaunchMenu.h"

#include <QMenu>

namespace InstanceLaunchMenu {
void fill(QMenu* menu, BaseInstance* instance)
{
    Q_UNUSED(instance)
    // No instance type of this build has launch variants or profilers to offer yet.
    menu->clear();
}
}  // namespace InstanceLaunchMenu
