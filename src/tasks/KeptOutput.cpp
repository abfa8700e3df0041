#include "KeptOutput.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>

void KeptOutput::add(const QString& text)
{
    const qsizetype room = std::max<qsizetype>(m_bound - m_kept.size(), 0);
    m_kept += text.left(room);
    m_leftOut += std::max<qsizetype>(text.size() - room, 0);
}

QString KeptOutput::text() const
{
    if (m_leftOut == 0)
        return m_kept;
    return m_kept + QCoreApplication::translate("KeptOutput", "\n(%n more character(s) left out)", nullptr,
                                                int(std::min<qint64>(m_leftOut, std::numeric_limits<int>::max())));
}

void KeptOutput::clear()
{
    m_kept.clear();
    m_leftOut = 0;
}
