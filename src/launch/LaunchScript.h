#pragma once

#include <QString>

// The text the game's entry point reads on its standard input: one "key value" line each, values unquoted.
// Values come from outside (instance and world names, server addresses, player names, paths), so a value that
// holds a control character is refused instead of written: a line feed in it would add a line of its own.
class LaunchScript
{
public:
    // Appends the line, or records why the script cannot be made; after the first refusal nothing is added.
    void addLine(const QString& key, const QString& value);
    // Marks the script as impossible to make, for a reason that has nothing to do with one value.
    void fail(const QString& reason);

    bool isValid() const { return m_error.isEmpty(); }
    // The lines so far; empty once a value was refused.
    QString text() const { return isValid() ? m_text : QString(); }
    // Why the script cannot be made; never quotes the refused value, which may be a secret.
    QString error() const { return m_error; }

private:
    QString m_text;
    QString m_error;
};
