#include "Rule.h"

Rule Rule::fromJson(const QJsonObject& object)
{
    Rule rule;
    const QJsonValue action = object.value("action");
    if (action == QJsonValue("allow"))
        rule.m_action = RuleAction::Allow;
    else if (action == QJsonValue("disallow"))
        rule.m_action = RuleAction::Disallow;

    const QJsonValue os = object.value("os");
    if (os.isObject() && os.toObject().value("name").isString()) {
        const QJsonObject osObject = os.toObject();
        rule.m_os = OsCondition{osObject.value("name").toString(), osObject.value("version").toString()};
    }
    return rule;
}

QJsonObject Rule::toJson() const
{
    QJsonObject object;
    if (m_action == RuleAction::Allow)
        object.insert("action", "allow");
    else if (m_action == RuleAction::Disallow)
        object.insert("action", "disallow");
    if (m_os) {
        QJsonObject os{{"name", m_os->name}};
        if (!m_os->version.isEmpty())
            os.insert("version", m_os->version);
        object.insert("os", os);
    }
    return object;
}

RuleAction Rule::apply(const RuntimeContext& context) const
{
    if (!m_os || context.classifierMatches(m_os->name))
        return m_action;
    return RuleAction::Defer;
}
