/*
 * Splits a Java version text into numbers and a pre-release tag, and compares versions by these.
 * Text goes through operator=, which picks one of two patterns by the leading "1."; numbers given
 * to the other constructor are kept as they are and the text is built from them. Both ways set
 * m_parsed, which the feature questions and the ordering look at first: without it the version
 * counts as an old one and only its text is compared.
 */
#include "JavaVersion.h"

#include <QRegularExpression>

#include "util/StringUtils.h"

namespace {
const QRegularExpression& oldStylePattern()
{
    static const QRegularExpression pattern(
        "1[.](?<major>[0-9]+)([.](?<minor>[0-9]+))?(_(?<security>[0-9]+)?)?(-(?<prerelease>[a-zA-Z0-9]+))?");
    return pattern;
}

const QRegularExpression& newStylePattern()
{
    static const QRegularExpression pattern(
        "(?<major>[0-9]+)([.](?<minor>[0-9]+))?([.](?<security>[0-9]+))?(-(?<prerelease>[a-zA-Z0-9]+))?");
    return pattern;
}

// 0 for a part that is absent, empty or too large for an int.
int capturedNumber(const QRegularExpressionMatch& match, const QString& group)
{
    bool ok = false;
    const int value = match.captured(group).toInt(&ok);
    return ok ? value : 0;
}
}  // namespace

JavaVersion::JavaVersion(const QString& text)
{
    *this = text;
}

JavaVersion::JavaVersion(int major, int minor, int security, int build, const QString& name)
    : m_major(major), m_minor(minor), m_security(security), m_name(name), m_parsed(true)
{
    QStringList parts;
    if (build != 0) {
        m_prerelease = QString::number(build);
        parts.prepend(m_prerelease);
    }
    if (security != 0 || !parts.isEmpty())
        parts.prepend(QString::number(security));
    if (minor != 0 || !parts.isEmpty())
        parts.prepend(QString::number(minor));
    parts.prepend(QString::number(major));
    m_text = parts.join('.');
}

JavaVersion& JavaVersion::operator=(const QString& text)
{
    m_text = text;
    // The old style has its major after the "1.": "1.8.0_202" gives 8, 0 and 202, where the new
    // pattern would read 1, 8 and 0.
    const QRegularExpression& pattern = text.startsWith("1.") ? oldStylePattern() : newStylePattern();
    const QRegularExpressionMatch match = pattern.match(text);
    m_parsed = match.hasMatch();
    // Each part is reset when the text does not match, so that a reused object keeps no numbers of
    // its earlier text. m_name is left alone.
    m_major = m_parsed ? capturedNumber(match, "major") : 0;
    m_minor = m_parsed ? capturedNumber(match, "minor") : 0;
    m_security = m_parsed ? capturedNumber(match, "security") : 0;
    m_prerelease = m_parsed ? match.captured("prerelease") : QString();
    return *this;
}

bool JavaVersion::requiresPermGen() const
{
    return !m_parsed || m_major < 8;
}

bool JavaVersion::defaultsToUtf8() const
{
    return m_parsed && m_major >= 18;
}

bool JavaVersion::isModular() const
{
    return m_parsed && m_major >= 9;
}

bool JavaVersion::operator<(const JavaVersion& other) const
{
    // One unparsed side is enough to fall back to the text, as its numbers are mere zeros.
    if (!m_parsed || !other.m_parsed)
        return StringUtils::naturalCompare(m_text, other.m_text, Qt::CaseSensitive) < 0;
    if (m_major != other.m_major)
        return m_major < other.m_major;
    if (m_minor != other.m_minor)
        return m_minor < other.m_minor;
    if (m_security != other.m_security)
        return m_security < other.m_security;
    // A pre-release comes before its release.
    if (m_prerelease.isEmpty())
        return false;
    if (other.m_prerelease.isEmpty())
        return true;
    return StringUtils::naturalCompare(m_prerelease, other.m_prerelease, Qt::CaseSensitive) < 0;
}

bool JavaVersion::operator==(const JavaVersion& other) const
{
    // Spelling does not count between parsed versions: "17" equals "17.0.0", and "1.8.0" equals
    // "8". The name is not compared.
    if (m_parsed && other.m_parsed) {
        return m_major == other.m_major && m_minor == other.m_minor && m_security == other.m_security &&
               m_prerelease == other.m_prerelease;
    }
    return m_text == other.m_text;
}

bool JavaVersion::operator>(const JavaVersion& other) const
{
    return !(*this < other) && !(*this == other);
}
