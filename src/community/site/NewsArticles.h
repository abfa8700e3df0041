#pragma once

#include <QByteArray>
#include <QString>

namespace Quillmere {
// The news to show from the community site's public news page: its first 20 version rows, each as
// "<h3>heading</h3>body<hr>" with " · " set before a date in the heading, or, without version rows, its
// first 20 release entries each followed by "<hr>". Only an allow-list of markup survives (headings,
// paragraphs, lists, emphasis, links, line breaks, rules, dates, tables, images, with the attributes href,
// src, alt, title and datetime); links and images keep only relative or https addresses. Empty when the
// page holds neither rows nor entries.
QString publicNewsArticles(const QByteArray& html);
}  // namespace Quillmere
