#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <utility>

// One output stream of a child process as lines: each read decoded, its carriage returns dropped and split at
// line feeds. A character cut by the end of a read, and the text after the last line feed, wait for the next.
class StreamLines final
{
public:
    explicit StreamLines(QStringConverter::Encoding encoding) : m_decoder(encoding) {}

    // The lines the read finishes, possibly none. A decoder that does not know its encoding gives no text.
    QStringList take(const QByteArray& read);
    // The unfinished last line, which is no longer kept.
    QString takeLeftover() { return std::exchange(m_leftover, QString()); }

private:
    QStringDecoder m_decoder;
    QString m_leftover;
};
