#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "versionfiles/RuntimeContext.h"

enum class RuleAction { Allow = 0, Disallow = 1, Defer = 2 };

// One entry of a library's "rules": allow or disallow, everywhere or only on the systems an OS condition
// names.
class Rule
{
public:
    // Every part that is given must match; a part left out matches any system.
    struct OsCondition
    {
        // A system key ("linux") or a system-and-processor key ("linux-arm64").
        std::optional<QString> name;
        // A regular expression searched for in the system's version text.
        QString version;
        // The processor: "x86" (32-bit), "x86_64", "arm64", ...
        QString arch;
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
