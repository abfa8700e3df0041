#pragma once

namespace Quillmere {
// Makes the community's built-in images (":/quillmere/icon.png", ":/quillmere/wordmark.png") available.
void registerResources();
}  // namespace Quillmere
