#pragma once

#include <QString>
#include <optional>

#include "platform/FileFacts.h"

// A launch asks for the layout of its asset index several times (the asset check, the printout, the command,
// the legacy copies), and a game's index takes milliseconds to parse. The last layout read is kept with the
// file's size and times, and answers while the file still has them. Safe from any thread.
namespace IndexLayoutMemo {
struct Layout
{
    bool isVirtual = false;
    bool mapToResources = false;
};

// `facts`: the file's, taken before it was read, so a file replaced during the read is not remembered as read.
void remember(const QString& path, const Platform::FileFacts& facts, Layout layout);
// The layout remembered for the file when it still has `facts`.
std::optional<Layout> recall(const QString& path, const Platform::FileFacts& facts);
}  // namespace IndexLayoutMemo
