#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Reads "block { name: value; }" texts into keys "block.name"; no selectors, cascading or nesting.
class QDCSS final
{
public:
    explicit QDCSS(const QString& text);

    // The last value given for the key.
    std::optional<QString> get(const QString& key) const;

private:
    static const QRegularExpression s_rulesetRe;
    static const QRegularExpression s_ruleRe;

    QHash<QString, QStringList> m_values;
};
