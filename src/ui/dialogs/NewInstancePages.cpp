#include "NewInstancePages.h"

namespace NewInstancePages {
QList<NewInstancePageMaker> standard(int capabilities)
{
    Q_UNUSED(capabilities)
    // No creation source of this build has a page yet.
    return {};
}
}  // namespace NewInstancePages
