#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

// Collects every log line written while it lives. With `allLevels`, debug and info lines of every
// category are switched on too, whatever the logging rules say.
class LogCapture final
{
public:
    explicit LogCapture(bool allLevels = false)
    {
        active() = this;
        m_previousHandler = qInstallMessageHandler(&LogCapture::handle);
        if (allLevels)
            m_previousFilter = QLoggingCategory::installFilter(&LogCapture::enableAll);
        m_filterInstalled = allLevels;
    }
    ~LogCapture()
    {
        if (m_filterInstalled)
            QLoggingCategory::installFilter(m_previousFilter);
        qInstallMessageHandler(m_previousHandler);
        active() = nullptr;
    }
    Q_DISABLE_COPY_MOVE(LogCapture)

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QString text() const { return lines().join('\n'); }
    bool contains(const QString& part) const { return text().contains(part); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static LogCapture*& active()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (LogCapture* capture = active()) {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_lines.append(message);
        }
    }
    static void enableAll(QLoggingCategory* category)
    {
        category->setEnabled(QtDebugMsg, true);
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
        category->setEnabled(QtCriticalMsg, true);
    }

    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previousHandler = nullptr;
    QLoggingCategory::CategoryFilter m_previousFilter = nullptr;
    bool m_filterInstalled = false;
};
