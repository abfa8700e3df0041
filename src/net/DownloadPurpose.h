#pragma once

#include <QString>

namespace Net {
// Why a file is downloaded, for the hosts whose rules pass it on; every member may be empty.
struct DownloadPurpose
{
    // A short word chosen by the caller, such as "update" or "dependency".
    QString reason;
    QString gameVersion;
    QString loader;
};
}  // namespace Net
