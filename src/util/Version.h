#pragma once

#include <QList>
#include <QString>

#include <compare>

// A free-form version text ordered the way people read it: numbers numerically, pre-release suffixes
// before the release, build metadata after a plus sign ignored.
class Version final
{
public:
    explicit Version(QString version = QString());
    ~Version();

    QString toString() const { return m_string; }
    bool isEmpty() const { return m_string.isEmpty(); }

    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }

    struct Section
    {
        enum class Kind : quint8 { Missing = 0, Text = 1, Numeric = 2, PreRelease = 3 };
        Kind kind = Kind::Missing;
        QString text;

        std::strong_ordering operator<=>(const Section& other) const;
        bool operator==(const Section& other) const { return (*this <=> other) == 0; }
    };

    QList<Section> sections() const { return m_sections; }

private:
    void parse();

    QString m_string;
    QList<Section> m_sections;
};
