/*
 * Keeps two replaceable hooks behind one mutex; allows() and renameFailure() ask them, and an
 * unset hook lets the step go on.
 */
#include "UpdateFaults.h"

#include <mutex>

namespace UpdateFaults {
namespace {
std::mutex g_lock;
Seam g_seam;
RenameSeam g_renameSeam;

template <typename Function>
Function current(const Function& seam)
{
    // Held for the copy alone: the seam runs unlocked, so it may set a seam without a deadlock.
    const std::lock_guard guard(g_lock);
    return seam;
}
}  // namespace

void setSeam(Seam seam)
{
    const std::lock_guard guard(g_lock);
    g_seam = std::move(seam);
}

bool allows(Step step, const QString& from, const QString& to)
{
    const Seam seam = current(g_seam);
    return !seam || seam(step, from, to);
}

void setRenameSeam(RenameSeam seam)
{
    const std::lock_guard guard(g_lock);
    g_renameSeam = std::move(seam);
}

int renameFailure(const QString& from, const QString& to)
{
    const RenameSeam seam = current(g_renameSeam);
    return seam ? seam(from, to) : 0;
}
}  // namespace UpdateFaults
