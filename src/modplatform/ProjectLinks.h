#pragma once

#include <QString>

namespace ModPlatform {
// A web site's host for a link pattern: without a leading "www.", its dots escaped.
QString siteHostPattern(const QString& siteUrl);
}  // namespace ModPlatform
