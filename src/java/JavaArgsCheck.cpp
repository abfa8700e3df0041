/*
 * Searches the whole argument string for fixed fragments, without splitting it into arguments.
 */
#include "JavaArgsCheck.h"

#include <QRegularExpression>

namespace JavaCommon {
JvmArgsProblem findJvmArgsProblem(const QString& jvmargs)
{
    static const QRegularExpression s_memRegex("-Xm[sx]");
    static const QRegularExpression s_versionRegex("-version:.*");

    // A match anywhere counts: "-Xms512m" and "-Xmx4G" are both found, even inside a longer
    // argument, while "-Xmn" passes.
    if (jvmargs.contains("-XX:PermSize=") || jvmargs.contains(s_memRegex) || jvmargs.contains("-XX-MaxHeapSize") ||
        jvmargs.contains("-XX:MaxHeapSize=") || jvmargs.contains("-XX:InitialHeapSize"))
        return JvmArgsProblem::MemoryOption;
    if (jvmargs.contains(s_versionRegex))
        return JvmArgsProblem::VersionOption;
    return JvmArgsProblem::None;
}
}  // namespace JavaCommon
