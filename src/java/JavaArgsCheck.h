#pragma once

#include <QString>

namespace JavaCommon {
enum class JvmArgsProblem {
    None,
    // Heap or permanent-generation sizes have their own settings.
    MemoryOption,
    // "-version:" makes old runtimes pick another Java.
    VersionOption,
};

// The first problem of extra JVM arguments; memory options win over the version option.
JvmArgsProblem findJvmArgsProblem(const QString& jvmargs);
}  // namespace JavaCommon
