#pragma once

#include <QString>
#include <optional>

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

// What a log's Upload needs, made from the log off the GUI thread: the masked text, the line count its questions
// name, and for a log longer than the log-sharing service keeps, its masked head and tail.
struct LogForUpload
{
    static constexpr int LogShareMaxLines = 25000;
    static constexpr int LogShareHeadLines = 10000;
    static constexpr int LogShareTailLines = 14900;

    // Slow for a long log: never on the GUI thread.
    static LogForUpload of(const QString& log);

    CleanLogText whole;
    // The line feeds of the log as it was shown.
    qsizetype lines = 0;
    // Only for a log of more than LogShareMaxLines lines.
    std::optional<CleanLogText> shortened;
};

// Keeps the head and the tail of a log too long for the log-sharing service, with a banner between.
QString truncateLogForMclogs(const QString& text);
