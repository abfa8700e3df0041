#include "AnonymizeLog.h"

#include <QList>
#include <QRegularExpression>

namespace {
struct RegReplace
{
    RegReplace(const QString& pattern, QString replacement)
        : pattern(pattern, QRegularExpression::CaseInsensitiveOption), replacement(std::move(replacement))
    {
        this->pattern.optimize();
    }
    QRegularExpression pattern;
    QString replacement;
};

const QList<RegReplace>& anonymizeRules()
{
    static const QList<RegReplace> rules{
        {R"(C:\\Users\\([^\\]+)\\)", R"(C:\Users\********\)"},
        {R"(C:\/Users\/([^\/]+)\/)", "C:/Users/********/"},
        {R"((?<!\w)\/home\/[^\/]+\/)", "/home/********/"},
        {R"((?<!\w)\/Users\/[^\/]+\/)", "/Users/********/"},
        {R"(\(Session ID is [^\)]+\))", "(Session ID is <SESSION_TOKEN>)"},
        {R"(new refresh token: "[^"]+")", R"(new refresh token: "<TOKEN>")"},
        {R"("device_code" :  "[^"]+")", R"("device_code" :  "<DEVICE_CODE>")"},
    };
    return rules;
}

}  // namespace

void anonymizeLog(QString& log)
{
    for (const auto& rule : anonymizeRules())
        log.replace(rule.pattern, rule.replacement);  // no mask holds a backslash before a digit
}
