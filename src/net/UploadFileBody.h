#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class Task;

namespace Net {
// The bytes of a file a request sends, read on the pool before each attempt so the window never waits for the
// disk; an attempt sends the file as it is then. A file over its bound or reached through a link is refused.
class UploadFileBody final
{
public:
    UploadFileBody(QString path, qint64 maxBytes);

    // Reads the file, then runs `then` on `owner`'s thread, unless the owner went, stopped running (an abort
    // meanwhile) or a later read began.
    void read(Task* owner, std::function<void()> then);

    // Empty when the last read gave the bytes; else why it did not, in the player's words.
    const QString& failure() const { return m_failure; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    struct Read
    {
        QByteArray bytes;
        QString failure;
    };
    static Read readFile(const QString& path, qint64 maxBytes);

    QString m_path;
    qint64 m_maxBytes;
    quint64 m_reads = 0;
    QByteArray m_bytes;
    QString m_failure;
};
}  // namespace Net
