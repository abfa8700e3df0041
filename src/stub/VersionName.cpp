#include "VersionName.h"

namespace Stub {
bool isVersionName(std::string_view value)
{
    if (value.empty() || value.size() > maxVersionLength)
        return false;
    bool groupHasDigit = false;
    int stops = 0;
    for (const char c : value) {
        if (c >= '0' && c <= '9') {
            groupHasDigit = true;
        } else if (c == '.' && groupHasDigit && stops < 2) {
            ++stops;
            groupHasDigit = false;
        } else {
            return false;
        }
    }
    return groupHasDigit && stops == 2;
}
}  // namespace Stub
