#pragma once

#include <QString>

// A log text whose user names in home folders, session ids and tokens are masked: what an upload sends. Masking a
// long log takes a while, so it is made off the GUI thread and the upload takes it as it is.
class CleanLogText
{
public:
    CleanLogText() = default;
    // Masks `text`.
    explicit CleanLogText(QString text);

    const QString& text() const { return m_text; }
    // The head and the tail of a text too long for the log-sharing service, still masked: cutting only drops
    // lines and puts a banner between.
    CleanLogText headAndTail() const;

private:
    struct AlreadyMasked
    {
    };
    CleanLogText(QString text, AlreadyMasked) : m_text(std::move(text)) {}

    QString m_text;
};

// Keeps the head and the tail of a log too long for the log-sharing service, with a banner between.
QString truncateLogForMclogs(const QString& text);
