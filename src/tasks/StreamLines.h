#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <utility>

// One output stream of a child process as lines: each read decoded, its carriage returns dropped and split at
// line feeds. A character cut by the end of a read, and the text after the last line feed, wait for the next.
// A line longer than the bound comes out in pieces of the bound, each a line of its own, so a program that
// never ends its line holds no more than that.
class StreamLines final
{
public:
    // Far above any line a game or a runtime prints (their stack traces and mod lists are many short lines),
    // so only a runaway program's endless line is cut.
    static constexpr qsizetype defaultMaxLineLength = qsizetype(1) << 20;

    explicit StreamLines(QStringConverter::Encoding encoding, qsizetype maxLineLength = defaultMaxLineLength)
        : m_decoder(encoding), m_maxLineLength(std::max<qsizetype>(maxLineLength, 2))
    {}

    // The lines the read finishes, possibly none. A decoder that does not know its encoding gives no text.
    QStringList take(const QByteArray& read);
    // The unfinished last line, which is no longer kept.
    QString takeLeftover() { return std::exchange(m_leftover, QString()); }

private:
    // Moves the pieces of the bound off the front of `line` while more than the bound is left.
    void cutLong(QString& line, QStringList& into) const;

    QStringDecoder m_decoder;
    qsizetype m_maxLineLength;
    QString m_leftover;
};
