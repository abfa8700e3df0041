#pragma once

#include <QtGlobal>
#include <algorithm>

// Waits that double from a minimum up to a maximum: built with 1 and 16 it yields 1, 2, 4, 8, 16, 16, ...
class BackoffSeries
{
public:
    BackoffSeries(quint32 minimum, quint32 maximum) : m_current(minimum), m_minimum(minimum), m_maximum(maximum) {}

    quint32 operator()()
    {
        const quint32 value = m_current;
        m_current = std::clamp(m_current * m_factor, m_minimum, m_maximum);
        return value;
    }

private:
    quint32 m_current;
    quint32 m_minimum;
    quint32 m_maximum;
    quint32 m_factor = 2;
};
