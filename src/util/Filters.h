#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Small text predicates that callers combine.
namespace Filters {
using Filter = std::function<bool(const QString&)>;

Filter equals(const QString& pattern);
Filter startsWith(const QString& prefix);
// True at the first filter that is true; false for an empty list.
Filter any(QList<Filter> filters);
// True for every text when the list is empty, else only for a text in the list (case-sensitive).
Filter equalsAny(QStringList values);
}  // namespace Filters
