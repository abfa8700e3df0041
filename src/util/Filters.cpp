#include "Filters.h"

namespace Filters {
Filter equals(const QString& pattern)
{
    return [pattern](const QString& text) { return text == pattern; };
}

Filter startsWith(const QString& prefix)
{
    return [prefix](const QString& text) { return text.startsWith(prefix); };
}

Filter any(QList<Filter> filters)
{
    return [filters = std::move(filters)](const QString& text) {
        for (const auto& filter : filters) {
            if (filter(text))
                return true;
        }
        return false;
    };
}

Filter equalsAny(QStringList values)
{
    return [values = std::move(values)](const QString& text) { return values.isEmpty() || values.contains(text); };
}

Filter contains(const QString& part)
{
    return [part](const QString& text) { return text.contains(part); };
}

Filter equalsOrEmpty(const QString& pattern)
{
    return [pattern](const QString& text) { return text.isEmpty() || text == pattern; };
}

Filter regexp(QRegularExpression expression)
{
    return [expression = std::move(expression)](const QString& text) { return expression.match(text).hasMatch(); };
}
}  // namespace Filters
