/*
 * Lays a font and level colours over a log model without changing it, and searches its rows.
 * data() answers the font role itself, picks colours by the row's level and leaves the rest to the
 * base class. find() reads each row through data() and wraps round once.
 */
#include "LogFormatProxyModel.h"

#include "logs/LogModel.h"
#include "ui/themes/LogColors.h"

LogFormatProxyModel::LogFormatProxyModel(QObject* parent) : QIdentityProxyModel(parent) {}

QVariant LogFormatProxyModel::data(const QModelIndex& index, int role) const
{
    const QMap<MessageLevel, QColor>* colors = nullptr;
    switch (role) {
        case Qt::FontRole:
            return m_font;
        case Qt::ForegroundRole:
            colors = m_colors ? &m_colors->foreground : nullptr;
            break;
        case Qt::BackgroundRole:
            colors = m_colors ? &m_colors->background : nullptr;
            break;
        default:
            return QIdentityProxyModel::data(index, role);
    }
    // Without a colour set, or when the level has no valid colour in it, the source model's own
    // answer is used.
    if (colors) {
        const auto level =
            static_cast<MessageLevel::Enum>(QIdentityProxyModel::data(index, LogModel::LevelRole).toInt());
        const auto it = colors->constFind(level);
        if (it != colors->constEnd() && it->isValid())
            return *it;
    }
    return QIdentityProxyModel::data(index, role);
}

// The start row is never a match, so passing in the last hit moves on to the next. With five rows
// and a start at 2, the forward order is 3, 4, 0, 1 and the reverse order 1, 0, 4, 3. An invalid
// index means that no other row contains the text.
QModelIndex LogFormatProxyModel::find(const QModelIndex& start, const QString& value, bool reverse) const
{
    const QModelIndex parentIndex = start.parent();
    const int rows = rowCount(parentIndex);
    const auto matches = [&](int row) {
        const QModelIndex candidate = index(row, start.column(), parentIndex);
        return candidate.isValid() && candidate != start &&
               data(candidate, Qt::DisplayRole).toString().contains(value, Qt::CaseInsensitive);
    };
    const int from = start.row();
    if (!reverse) {
        for (int row = from; row < rows; ++row)
            if (matches(row))
                return index(row, start.column(), parentIndex);
        for (int row = 0; row < from; ++row)
            if (matches(row))
                return index(row, start.column(), parentIndex);
    } else {
        for (int row = from; row >= 0; --row)
            if (matches(row))
                return index(row, start.column(), parentIndex);
        for (int row = rowCount() - 1; row > from; --row)
            if (matches(row))
                return index(row, start.column(), parentIndex);
    }
    return {};
}
