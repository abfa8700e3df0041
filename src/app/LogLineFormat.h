#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QtGlobal>

// Formats launcher log lines exactly as Qt's message pattern would with the launcher's two patterns (the plain
// one and the coloured one for terminals), without Qt's per-message pattern walk. Start-up logs thousands of
// lines; Qt's formatter spends most of their cost on the time field and on cleaning up the function name,
// which this one caches per call site. Not thread-safe: the message handler calls it under its lock.
class LogLineFormat
{
public:
    enum class Style { Plain, Ansi };

    LogLineFormat();

    QString format(Style style, QtMsgType type, const QMessageLogContext& context, const QString& message);

private:
    // The function as the pattern's %{function} shows it, asked of Qt once per call site.
    QString functionName(const char* function);

    QElapsedTimer m_clock;
    struct CachedFunction
    {
        QByteArray source;
        QString shown;
    };
    QHash<const char*, CachedFunction> m_functions;
};
