#include "NewInstancePages.h"

#include "ui/versionsettings/CustomPage.h"

namespace NewInstancePages {
QList<NewInstancePageMaker> standard(int capabilities, const Net::Context& net, Meta::Context& metadata)
{
    Q_UNUSED(capabilities)
    return {
        [&net, &metadata](NewInstanceDialog* dialog) -> BasePage* { return new CustomPage(dialog, net, metadata); },
    };
}
}  // namespace NewInstancePages
