/*
 * Orders Java runtimes by architecture, then version, then path. The operators taking a
 * BaseVersion pass to the const ones when the other side is a JavaInstall too, and
 * sortJavaInstalls() sorts by that same order.
 */
#include "JavaInstall.h"

#include <algorithm>
#include <utility>

#include "util/StringUtils.h"

bool JavaInstall::operator<(BaseVersion& other)
{
    // Both sides are made const to select the const overload; without that, this operator would
    // call itself without end.
    if (auto* java = dynamic_cast<JavaInstall*>(&other))
        return std::as_const(*this) < std::as_const(*java);
    return BaseVersion::operator<(other);
}

bool JavaInstall::operator>(BaseVersion& other)
{
    if (auto* java = dynamic_cast<JavaInstall*>(&other))
        return std::as_const(*this) > std::as_const(*java);
    return BaseVersion::operator>(other);
}

bool JavaInstall::operator<(const JavaInstall& other) const
{
    const int byArchitecture = StringUtils::naturalCompare(architecture, other.architecture, Qt::CaseInsensitive);
    if (byArchitecture != 0)
        return byArchitecture < 0;
    // Asked in both directions, because versions of which neither is smaller must go on to the
    // path.
    if (javaVersion < other.javaVersion)
        return true;
    if (javaVersion > other.javaVersion)
        return false;
    return StringUtils::naturalCompare(path, other.path, Qt::CaseInsensitive) < 0;
}

bool JavaInstall::operator==(const JavaInstall& other) const
{
    return architecture == other.architecture && javaVersion == other.javaVersion && path == other.path;
}

bool JavaInstall::operator>(const JavaInstall& other) const
{
    return !(*this < other) && !(*this == other);
}

void sortJavaInstalls(QList<JavaInstall::Ptr>& installs)
{
    std::stable_sort(installs.begin(), installs.end(), [](const JavaInstall::Ptr& a, const JavaInstall::Ptr& b) {
        return std::as_const(*a) < std::as_const(*b);
    });
}
