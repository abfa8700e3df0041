/*
 * Keeps the first characters of a child's output up to a bound and counts the rest. KeptStreams
 * feeds two such buffers from the reader's signals, and text() adds the note only when asked, so
 * it never takes room from the output.
 */
#include "KeptOutput.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <limits>

#include "tasks/ProcessOutputLines.h"

namespace {
int shownCount(qint64 count)
{
    // The plural count of translate() is an int: a larger number is capped rather than wrapped.
    return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}
}  // namespace

void KeptOutput::add(const QString& text)
{
    // With a bound of 10 and 8 kept, adding 5 characters keeps 2 and counts 3. The floor of 0
    // matters for a negative bound, since left() returns the whole text for a negative length.
    const qsizetype room = std::max<qsizetype>(m_bound - m_kept.size(), 0);
    m_kept += text.left(room);
    m_leftOut += std::max<qsizetype>(text.size() - room, 0);
}

QString KeptOutput::text() const
{
    if (m_leftOut == 0)
        return m_kept;
    return m_kept + QCoreApplication::translate("KeptOutput", "\n(%n more character(s) left out)", nullptr,
                                                shownCount(m_leftOut));
}

void KeptOutput::clear()
{
    m_kept.clear();
    m_leftOut = 0;
}

void KeptStreams::follow(ProcessOutputLines* output, QObject* context)
{
    // The slots hold a bare pointer to this object, so it must stay in place while they are
    // connected.
    const auto streamOf = [this](QProcess::ProcessChannel channel) -> KeptOutput& {
        return channel == QProcess::StandardOutput ? standardOutput : standardError;
    };
    QObject::connect(output, &ProcessOutputLines::lines, context,
                     [streamOf](const QStringList& lines, QProcess::ProcessChannel channel) {
                         for (const QString& line : lines)
                             streamOf(channel).add(line + u'\n');
                     });
    QObject::connect(
        output, &ProcessOutputLines::unfinishedLine, context,
        [streamOf](const QString& line, QProcess::ProcessChannel channel) { streamOf(channel).add(line); });
    // The signal names no channel, so the note goes to standard error, where it counts towards the
    // bound like other text.
    QObject::connect(output, &ProcessOutputLines::skipped, context, [this](qint64 bytes) {
        standardError.add(QCoreApplication::translate("KeptOutput",
                                                      "(%n byte(s) of output left out here: the program printed "
                                                      "them faster than they could be read)\n",
                                                      nullptr, shownCount(bytes)));
    });
}

void KeptStreams::clear()
{
    standardOutput.clear();
    standardError.clear();
}
