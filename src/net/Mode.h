#pragma once

namespace Net {
// How far a metadata load may go: Offline uses local copies where they exist, Online also asks the server.
enum class Mode { Offline = 0, Online = 1 };
}  // namespace Net
