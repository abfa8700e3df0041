/*
 * Reads a rule entry, writes it back and evaluates it for a given RuntimeContext. A rule answers
 * with its action when its condition holds and with Defer otherwise, so combining several rules is
 * up to the caller.
 */
#include "Rule.h"

Rule Rule::fromJson(const QJsonObject& object)
{
    Rule rule;
    const QJsonValue action = object.value("action");
    // Any other action keeps the default, Defer, and such a rule never decides anything.
    if (action == QJsonValue("allow"))
        rule.m_action = RuleAction::Allow;
    else if (action == QJsonValue("disallow"))
        rule.m_action = RuleAction::Disallow;

    const QJsonValue os = object.value("os");
    if (os.isObject()) {
        const QJsonObject osObject = os.toObject();
        OsCondition condition;
        if (osObject.value("name").isString())
            condition.name = osObject.value("name").toString();
        // Values of another type read as empty, so they ask nothing.
        condition.version = osObject.value("version").toString();
        condition.arch = osObject.value("arch").toString();
        // An "os" object that asks nothing is dropped, and the rule applies everywhere. A "name"
        // that is an empty string still counts as a condition, unlike an empty version or arch.
        if (condition.name || !condition.version.isEmpty() || !condition.arch.isEmpty())
            rule.m_os = condition;
    }
    return rule;
}

QJsonObject Rule::toJson() const
{
    QJsonObject object;
    // Defer has no spelling in JSON; a missing action reads back as Defer.
    if (m_action == RuleAction::Allow)
        object.insert("action", "allow");
    else if (m_action == RuleAction::Disallow)
        object.insert("action", "disallow");
    if (m_os) {
        QJsonObject os;
        if (m_os->name)
            os.insert("name", *m_os->name);
        if (!m_os->version.isEmpty())
            os.insert("version", m_os->version);
        if (!m_os->arch.isEmpty())
            os.insert("arch", m_os->arch);
        object.insert("os", os);
    }
    return object;
}

RuleAction Rule::apply(const RuntimeContext& context) const
{
    if (!m_os)
        return m_action;
    // With name "linux" and arch "x86", a Linux runtime reporting "amd64" passes the name but
    // fails the arch, so the result is Defer, not the opposite action.
    const bool matches = (!m_os->name || context.classifierMatches(*m_os->name)) &&
                         (m_os->arch.isEmpty() || context.archMatches(m_os->arch)) &&
                         (m_os->version.isEmpty() || context.systemVersionMatches(m_os->version));
    return matches ? m_action : RuleAction::Defer;
}
