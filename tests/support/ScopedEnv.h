#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable for one scope and puts the old value back; a null value unsets it.
struct ScopedEnv
{
    ScopedEnv(const char* name, const QByteArray& value) : name(name), saved(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
    Q_DISABLE_COPY_MOVE(ScopedEnv)
    const char* name;
    QByteArray saved;
};
