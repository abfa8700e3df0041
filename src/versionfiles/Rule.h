#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "versionfiles/RuntimeContext.h"

enum class RuleAction { Allow = 0, Disallow = 1, Defer = 2 };

// One entry of a library's "rules": allow or disallow, everywhere or only on the systems an OS key names.
class Rule
{
public:
    struct OsCondition
    {
        QString name;
        // Kept and written back, never evaluated.
        QString version;
    };

    Rule() = default;
    Rule(RuleAction action, std::optional<OsCondition> os) : m_action(action), m_os(std::move(os)) {}

    // Never fails: anything unrecognised gives a deferring rule without OS condition.
    static Rule fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    RuleAction apply(const RuntimeContext& context) const;

    RuleAction action() const { return m_action; }
    std::optional<OsCondition> os() const { return m_os; }

private:
    RuleAction m_action = RuleAction::Defer;
    std::optional<OsCondition> m_os;
};
