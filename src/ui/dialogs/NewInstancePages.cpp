#include "NewInstancePages.h"

#include "ui/versionsettings/CustomPage.h"

namespace NewInstancePages {
QList<NewInstancePageMaker> standard(int capabilities)
{
    Q_UNUSED(capabilities)
    return {
        [](NewInstanceDialog* dialog) -> BasePage* { return new CustomPage(dialog); },
    };
}
}  // namespace NewInstancePages
