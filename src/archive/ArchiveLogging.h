#pragma once

#include <QLoggingCategory>

// Archive work logs per entry; with thousands of entries its debug lines stay off unless a rule asks.
inline const QLoggingCategory& archiveLogC()
{
    static const QLoggingCategory category("launcher.archive", QtInfoMsg);
    return category;
}
