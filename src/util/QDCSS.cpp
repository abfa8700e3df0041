#include "QDCSS.h"

const QRegularExpression QDCSS::s_rulesetRe(R"re([#.]?(@?\w+?)\s*\{(.*?)\})re",
                                            QRegularExpression::DotMatchesEverythingOption);
const QRegularExpression QDCSS::s_ruleRe(R"re((\S+?)\s*:\s*(?:"(.*?)(?<!\\)"|'(.*?)(?<!\\)'|(\S+?))\s*(?:;|$))re");

QDCSS::QDCSS(const QString& text)
{
    auto blocks = s_rulesetRe.globalMatch(text);
    while (blocks.hasNext()) {
        const auto block = blocks.next();
        const QString name = block.captured(1);
        auto rules = s_ruleRe.globalMatch(block.captured(2));
        while (rules.hasNext()) {
            const auto rule = rules.next();
            QString value;
            for (int group = 2; group <= 4; ++group) {
                if (rule.capturedStart(group) >= 0) {
                    value = rule.captured(group);
                    break;
                }
            }
            m_values[name + '.' + rule.captured(1)].append(value);
        }
    }
}

std::optional<QString> QDCSS::get(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->isEmpty())
        return std::nullopt;
    return it->last();
}
