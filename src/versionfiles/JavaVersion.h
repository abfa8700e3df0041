#pragma once

#include <QString>

// A Java version as a runtime reports it ("1.8.0_202", "17.0.2", "21-ea") or as runtime metadata gives
// it in numbers. Texts that do not parse keep their text and order by it.
class JavaVersion
{
public:
    JavaVersion() = default;
    explicit JavaVersion(const QString& text);
    // A non-zero build becomes the pre-release tag; the text is composed, never parsed.
    JavaVersion(int major, int minor, int security, int build, const QString& name);

    JavaVersion& operator=(const QString& text);

    QString toString() const { return m_text; }
    bool requiresPermGen() const;
    bool defaultsToUtf8() const;
    bool isModular() const;

    bool operator<(const JavaVersion& other) const;
    bool operator==(const JavaVersion& other) const;
    // Neither less nor equal.
    bool operator>(const JavaVersion& other) const;

    int major() const { return m_major; }
    int minor() const { return m_minor; }
    int security() const { return m_security; }
    QString prerelease() const { return m_prerelease; }
    bool parsed() const { return m_parsed; }
    QString name() const { return m_name; }

private:
    QString m_text;
    int m_major = 0;
    int m_minor = 0;
    int m_security = 0;
    QString m_name = QStringLiteral("");
    bool m_parsed = false;
    QString m_prerelease;
};
