#include "AnonymizeLog.h"

#include <QList>
#include <QRegularExpression>
#include <array>

#include "util/MainThreadCheck.h"

namespace {
// Masking takes some milliseconds per hundred kilobytes; a log longer than this is masked off the GUI thread.
constexpr qsizetype g_longLog = 64 * 1024;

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

// A user folder name runs to the next separator on its line; where none follows, it ends with its word.
const QList<RegReplace>& windowsHomeRules()
{
    static const QList<RegReplace> rules{
        {R"(C:\\Users\\(?:[^\\\r\n]+(?=\\)|[^\\\s"'<>|:;,()\[\]{}]+))", R"(C:\Users\********)"},
        {R"(C:\/Users\/(?:[^\/\r\n]+(?=\/)|[^\/\s"'<>|:;,()\[\]{}]+))", "C:/Users/********"},
    };
    return rules;
}

const QList<RegReplace>& secretRules()
{
    static const QList<RegReplace> rules{
        {R"(\(Session ID is [^\)]+\))", "(Session ID is <SESSION_TOKEN>)"},
        {R"(new refresh token: "[^"]+")", R"(new refresh token: "<TOKEN>")"},
        {R"("device_code" :  "[^"]+")", R"("device_code" :  "<DEVICE_CODE>")"},
    };
    return rules;
}

void applyRules(QString& log, const QList<RegReplace>& rules)
{
    for (const auto& rule : rules)
        log.replace(rule.pattern, rule.replacement);  // no mask holds a backslash before a digit
}

bool isWordChar(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_';
}

bool endsWord(QChar c)
{
    static constexpr QStringView delimiters = u"\"'<>|:;,()[]{}";
    return c.isSpace() || delimiters.contains(c);
}

// The end of the user folder name that starts at `from`.
qsizetype homeNameEnd(QStringView log, qsizetype from)
{
    qsizetype end = from;
    while (end < log.size() && log[end] != u'/' && log[end] != u'\n' && log[end] != u'\r')
        ++end;
    if (end < log.size() && log[end] == u'/')
        return end;
    end = from;
    while (end < log.size() && log[end] != u'/' && !endsWord(log[end]))
        ++end;
    return end;
}

// Masks the name after every "/home/" and "/Users/" of an absolute path, also deep inside one
// (/var/home/…, /mnt/c/Users/…, a home inside a home). A slash right after a word character belongs to a
// relative path or a word ("xyz/home/bob/"), unless that word itself hangs from an absolute path.
void maskUnixHomes(QString& log)
{
    static constexpr std::array<std::pair<QStringView, QStringView>, 2> homes{{
        {u"/home/", u"/home/********"},
        {u"/users/", u"/Users/********"},
    }};
    QString out;
    out.reserve(log.size());
    bool slashInWord = false;
    bool lastSlashAbsolute = false;
    qsizetype at = 0;
    while (at < log.size()) {
        const QChar c = log[at];
        if (c.isSpace()) {
            slashInWord = false;
        } else if (c == u'/') {
            const bool absolute = at == 0 || !isWordChar(log[at - 1]) || (slashInWord && lastSlashAbsolute);
            slashInWord = true;
            lastSlashAbsolute = absolute;
            qsizetype masked = at;
            for (const auto& [home, replacement] : homes) {
                if (!absolute || !QStringView(log).sliced(at).startsWith(home, Qt::CaseInsensitive))
                    continue;
                const qsizetype nameStart = at + home.size();
                const qsizetype nameEnd = homeNameEnd(log, nameStart);
                if (nameEnd > nameStart) {
                    out += replacement;
                    masked = nameEnd;
                }
                break;
            }
            if (masked != at) {
                at = masked;
                continue;
            }
        }
        out += c;
        ++at;
    }
    log = std::move(out);
}
}  // namespace

void anonymizeLog(QString& log)
{
    if (log.size() > g_longLog)
        MainThreadCheck::warnIfMain("anonymising a long log");
    applyRules(log, windowsHomeRules());
    maskUnixHomes(log);
    applyRules(log, secretRules());
}
