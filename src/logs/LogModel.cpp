/*
 * Stores log lines in a ring and tells the attached views of each change. Row r lies in slot
 * (m_firstLine + r) % m_maxLines, so the oldest line can go by moving m_firstLine. Until m_content
 * has grown to m_maxLines slots, the used rows must lie so that the next free slot exists or is
 * the one just past its end.
 */
#include "LogModel.h"

#include <algorithm>

LogModel::LogModel(QObject* parent) : QAbstractListModel(parent) {}

int LogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_numLines;
}

QVariant LogModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= m_numLines)
        return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return at(row).line;
        case LevelRole:
            return static_cast<int>(at(row).level);
        default:
            return {};
    }
}

void LogModel::append(MessageLevel level, QString line)
{
    appendLines({{level, std::move(line)}});
}

void LogModel::appendLines(QList<entry> lines)
{
    if (m_suspended || lines.isEmpty())
        return;
    if (m_stopOnOverflow) {
        // The last free row tells of the overflow; nothing comes after it.
        const int room = m_maxLines - m_numLines;
        if (room <= 0)
            return;
        // With 2 free rows and 3 new lines, the first is kept, the second becomes the notice and
        // the third is lost. A batch that just fills the room gives up its last line too.
        if (lines.size() >= room) {
            lines.resize(room);
            lines.last() = {MessageLevel::Fatal, m_overflowMessage};
        }
    } else if (lines.size() > m_maxLines) {
        // Only the newest m_maxLines lines could stay; cutting here also keeps the dropped count
        // below from exceeding the rows present.
        lines.remove(0, lines.size() - m_maxLines);
    }
    const int added = int(lines.size());
    // With capacity 5, 3 rows and 4 new lines, 2 rows go: m_firstLine becomes 2, and the new lines
    // take slots 3, 4, 0 and 1.
    const int dropped = std::max(m_numLines + added - m_maxLines, 0);
    if (dropped > 0) {
        beginRemoveRows(QModelIndex(), 0, dropped - 1);
        m_firstLine = (m_firstLine + dropped) % m_maxLines;
        m_numLines -= dropped;
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), m_numLines, m_numLines + added - 1);
    for (entry& line : lines) {
        // The ring grows with the lines: a capacity of 100,000 must not cost its memory up front. It only wraps
        // once full, so the next slot is either a used one or the one just past the end.
        const int index = (m_firstLine + m_numLines) % m_maxLines;
        if (index == m_content.size())
            m_content.emplaceBack();
        m_content[index] = std::move(line);
        m_numLines += 1;
    }
    endInsertRows();
}

void LogModel::clear()
{
    beginResetModel();
    m_firstLine = 0;
    m_numLines = 0;
    endResetModel();
}

QString LogModel::toPlainText() const
{
    QString out;
    out.reserve(qsizetype(m_numLines) * 80);
    for (int row = 0; row < m_numLines; ++row) {
        out += at(row).line;
        out += '\n';
    }
    return out;
}

QStringList LogModel::lines() const
{
    QStringList out;
    out.reserve(m_numLines);
    for (int row = 0; row < m_numLines; ++row)
        out.append(at(row).line);
    return out;
}

void LogModel::setMaxLines(int maxLines)
{
    maxLines = std::max(maxLines, 1);
    if (maxLines == m_maxLines)
        return;
    const int dropped = std::max(m_numLines - maxLines, 0);
    if (dropped > 0)
        beginRemoveRows(QModelIndex(), 0, dropped - 1);
    // A row's slot depends on the capacity, so the kept rows are read through at() while
    // m_maxLines still holds the old value, then laid out from slot 0.
    QList<entry> content;
    content.reserve(m_numLines - dropped);
    for (int row = dropped; row < m_numLines; ++row)
        content.append(at(row));
    m_content = std::move(content);
    m_numLines -= dropped;
    m_firstLine = 0;
    m_maxLines = maxLines;
    if (dropped > 0)
        endRemoveRows();
}

MessageLevel LogModel::previousLevel() const
{
    return m_numLines > 0 ? at(m_numLines - 1).level : MessageLevel(MessageLevel::Unrecognised);
}
