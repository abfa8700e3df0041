#pragma once

#include <QList>
#include <QRegularExpression>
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
// Case-sensitive, as the other text tests.
Filter contains(const QString& part);
// Also true for an empty text: versions that name no value of their own fit any.
Filter equalsOrEmpty(const QString& pattern);
// True when the expression matches anywhere in the text; an empty pattern matches every text.
Filter regexp(QRegularExpression expression);
}  // namespace Filters
