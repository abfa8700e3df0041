#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

// Sets environment variables for a test and puts back what was there when it goes: the old value, or no
// variable at all where there was none (an empty value is not the same as none for XDG_* folders).
class ScopedEnvironment final
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values)
    {
        for (const auto& [name, value] : values)
            set(name, value);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }
    Q_DISABLE_COPY_MOVE(ScopedEnvironment)

    // A null value unsets the variable.
    void set(const char* name, const QByteArray& value)
    {
        m_saved.append({name, qgetenv(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    void unset(const char* name)
    {
        m_saved.append({name, qgetenv(name)});
        qunsetenv(name);
    }

private:
    QList<std::pair<const char*, QByteArray>> m_saved;
};
