/*
 * Compares two sets pair by pair in iteration order; the size check keeps std::equal within b.
 */
#include "Require.h"

#include <algorithm>

namespace Meta {
bool deepEquals(const RequireSet& a, const RequireSet& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const Require& x, const Require& y) { return x.deepEquals(y); });
}
}  // namespace Meta
