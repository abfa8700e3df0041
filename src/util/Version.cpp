#include "Version.h"

namespace {

bool isVersionDigit(QChar c)
{
    return c.isDigit();
}

std::strong_ordering compareCodeUnits(const QString& a, const QString& b)
{
    const int result = QString::compare(a, b, Qt::CaseSensitive);
    return result < 0 ? std::strong_ordering::less
                      : (result > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// Whether `c` ends a section of `kind` that is being extended.
bool endsVersionSection(QChar c, Version::Section::Kind kind)
{
    using Kind = Version::Section::Kind;
    const bool numeric = kind == Kind::Numeric;
    if (c == '+')
        return true;
    if (c == '-' && kind != Kind::PreRelease)
        return true;
    if (c.unicode() < 0x80) {
        const bool asciiDigit = c >= '0' && c <= '9';
        return numeric ? !asciiDigit : asciiDigit;
    }
    return numeric ? !isVersionDigit(c) : isVersionDigit(c);
}

// Sections fall into ranks so that comparing across kinds stays transitive: pre-releases below a missing
// section, a missing one below everything else, and text placed around the numbers by its first character,
// which is where comparing it with a number by code units would put it.
int sectionRank(const Version::Section& section)
{
    using Kind = Version::Section::Kind;
    switch (section.kind) {
        case Kind::PreRelease:
            return 0;
        case Kind::Missing:
            return 1;
        case Kind::Numeric:
            return section.text.isEmpty() ? 2 : 4;
        case Kind::Text:
            break;
    }
    return section.text.isEmpty() || section.text.front() < QChar('0') ? 3 : 5;
}

}  // namespace

Version::Version(QString version) : m_string(std::move(version))
{
    parse();
}

Version::~Version() = default;

void Version::parse()
{
    m_sections.clear();
    qsizetype pos = 0;
    const qsizetype length = m_string.size();
    while (pos < length) {
        Section section;
        section.kind = Section::Kind::Text;
        const QChar c = m_string.at(pos);
        if (c == ' ' || c == '-') {
            section.text += c;
            ++pos;
            if (pos < length && !isVersionDigit(m_string.at(pos)))
                section.kind = Section::Kind::PreRelease;
        } else if (c == '+') {
            // Build metadata takes no part in ordering.
            break;
        } else if (isVersionDigit(c)) {
            section.kind = Section::Kind::Numeric;
        }
        while (pos < length && !endsVersionSection(m_string.at(pos), section.kind))
            section.text += m_string.at(pos++);
        if (section.text.isEmpty())
            continue;
        if (section.kind == Section::Kind::Numeric) {
            qsizetype zeros = 0;
            while (zeros < section.text.size() && section.text.at(zeros) == '0')
                ++zeros;
            section.text.remove(0, zeros);
        }
        m_sections.append(section);
    }
}

std::strong_ordering Version::Section::operator<=>(const Section& other) const
{
    const int rank = sectionRank(*this);
    const int otherRank = sectionRank(other);
    if (rank != otherRank)
        return rank <=> otherRank;
    if (kind == Kind::Numeric && other.kind == Kind::Numeric) {
        if (text.size() != other.text.size())
            return text.size() <=> other.text.size();
    }
    return compareCodeUnits(text, other.text);
}

std::strong_ordering Version::operator<=>(const Version& other) const
{
    const qsizetype count = std::max(m_sections.size(), other.m_sections.size());
    const Section missing;
    for (qsizetype i = 0; i < count; ++i) {
        const Section& a = i < m_sections.size() ? m_sections.at(i) : missing;
        const Section& b = i < other.m_sections.size() ? other.m_sections.at(i) : missing;
        const auto order = a <=> b;
        if (order != 0)
            return order;
    }
    return std::strong_ordering::equal;
}
