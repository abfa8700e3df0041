#pragma once

#include <QList>
#include <QString>
#include <functional>

// Small text predicates that callers combine.
namespace Filters {
using Filter = std::function<bool(const QString&)>;

Filter equals(const QString& pattern);
Filter startsWith(const QString& prefix);
// True at the first filter that is true; false for an empty list.
Filter any(QList<Filter> filters);
}  // namespace Filters
