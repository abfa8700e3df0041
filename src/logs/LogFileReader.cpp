#include "LogFileReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <algorithm>

#include "archive/GZip.h"
#include "filesystem/FileErrorText.h"
#include "logs/LogModel.h"
#include "logs/LogParser.h"

namespace LogFileReader {
namespace {

class LineSink
{
public:
    LineSink(LogModel* model, Leveling leveling) : m_model(model), m_leveling(leveling) {}

    // Returns true when the model wants no more lines.
    bool take(QString line)
    {
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return false;
        MessageLevel level;
        if (m_leveling == Leveling::Game) {
            level = LogParser::guessLevel(line, m_last);
        } else {
            QString copy = line;
            level = MessageLevel::takeFromLauncherLine(copy);
        }
        m_last = level;
        m_model->append(level, line);
        return m_model->isOverFlow();
    }

private:
    LogModel* m_model;
    Leveling m_leveling;
    MessageLevel m_last = MessageLevel::Unrecognised;
};

// Splits inflated blocks into lines. Bytes are kept undecoded until the line feed, so a UTF-8 sequence cut
// by a block boundary decodes whole.
class BlockSplitter
{
public:
    explicit BlockSplitter(LineSink& sink) : m_sink(sink) {}

    bool stopped() const { return m_stopped; }
    QString error() const { return m_error; }

    bool feed(const QByteArray& block)
    {
        m_inflated += block.size();
        if (m_inflated > MaxInflatedBytes) {
            m_error = QCoreApplication::translate("LogFileReader", "the log inflates to more than %1 MiB")
                          .arg(MaxInflatedBytes >> 20);
            return false;
        }
        qsizetype from = 0;
        while (from < block.size()) {
            const qsizetype feed = block.indexOf('\n', from);
            const qsizetype end = feed < 0 ? block.size() : feed;
            append(block.constData() + from, end - from);
            if (feed < 0)
                break;
            if (flush())
                return false;
            from = feed + 1;
        }
        return true;
    }

    // Hands over a last line that had no line feed.
    void finish()
    {
        if (!m_stopped && m_error.isEmpty() && !m_pending.isEmpty())
            flush();
    }

private:
    void append(const char* data, qsizetype size)
    {
        const qsizetype room = MaxLineBytes - m_pending.size();
        if (room > 0)
            m_pending.append(data, std::min(room, size));
    }

    bool flush()
    {
        m_stopped = m_sink.take(QString::fromUtf8(m_pending));
        m_pending.clear();
        return m_stopped;
    }

    LineSink& m_sink;
    QByteArray m_pending;
    qint64 m_inflated = 0;
    bool m_stopped = false;
    QString m_error;
};

}  // namespace

Result read(const QString& path, LogModel* model, Leveling leveling)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Unable to open" << path << "for reading:" << file.errorString();
        return {Result::OpenFailed, FS::fileErrorText(file)};
    }
    if (file.size() > MaxFileSize)
        return {Result::TooBig, {}};

    model->clear();
    LineSink sink(model, leveling);
    if (path.endsWith(".gz")) {
        BlockSplitter splitter(sink);
        const QString error =
            GZip::readGzFileByBlocks(&file, [&splitter](const QByteArray& block) { return splitter.feed(block); });
        if (!splitter.error().isEmpty())
            return {Result::ReadFailed, splitter.error()};
        if (!error.isEmpty())
            return {Result::ReadFailed, error};
        splitter.finish();
        return {};
    }
    // One buffer for every line, room for the longest line kept and the terminating zero: reading each line
    // into a fresh array would allocate that mebibyte for every line of the file.
    QByteArray buffer(MaxLineBytes + 1, Qt::Uninitialized);
    while (!file.atEnd()) {
        const qint64 length = file.readLine(buffer.data(), buffer.size());
        if (length < 0) {
            qWarning() << "Error reading" << path << ":" << file.errorString();
            return {Result::ReadFailed, FS::fileErrorText(file)};
        }
        const QByteArrayView line(buffer.constData(), length);
        if (!line.endsWith('\n') && !file.atEnd()) {
            // Skip the rest of an over-long line.
            char c = 0;
            while (file.getChar(&c) && c != '\n') {
            }
        }
        if (sink.take(QString::fromUtf8(line)))
            break;
    }
    return {};
}

}  // namespace LogFileReader
