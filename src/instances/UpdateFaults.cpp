#include "UpdateFaults.h"

#include <mutex>

namespace UpdateFaults {
namespace {
std::mutex g_lock;
Seam g_seam;
}  // namespace

void setSeam(Seam seam)
{
    const std::lock_guard guard(g_lock);
    g_seam = std::move(seam);
}

bool allows(Step step, const QString& from, const QString& to)
{
    Seam seam;
    {
        const std::lock_guard guard(g_lock);
        seam = g_seam;
    }
    return !seam || seam(step, from, to);
}
}  // namespace UpdateFaults
