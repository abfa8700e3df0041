#pragma once

#include <QString>

class ProcessOutputLines;
class QObject;

// What a child process printed on one stream, kept up to a bound: a program gone wrong may print until it is
// killed. What is past the bound is only counted, and the kept text ends with a note of how much that was.
class KeptOutput final
{
public:
    static constexpr qsizetype defaultBound = qsizetype(1) << 20;

    explicit KeptOutput(qsizetype bound = defaultBound) : m_bound(bound) {}

    void add(const QString& text);
    // The kept text, with the note when some was left out.
    QString text() const;
    void clear();

private:
    qsizetype m_bound;
    QString m_kept;
    qint64 m_leftOut = 0;
};

// Both streams of a child process as it printed them, each kept to the bound.
struct KeptStreams
{
    // Keeps what `output` gives from now on, while `context` lives.
    void follow(ProcessOutputLines* output, QObject* context);
    void clear();

    KeptOutput standardOutput;
    KeptOutput standardError;
};
