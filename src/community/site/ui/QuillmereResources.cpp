#include "QuillmereResources.h"

#include <QtGlobal>

// The resources live in a static library: nothing pulls them in unless asked.
static void registerQuillmereResources()
{
    Q_INIT_RESOURCE(quillmere);
}

namespace Quillmere {
void registerResources()
{
    registerQuillmereResources();
}
}  // namespace Quillmere
