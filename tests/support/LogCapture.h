#pragma once

#include <QList>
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
    struct Entry
    {
        QtMsgType type;
        QString category;
        QString message;
    };

    explicit LogCapture(bool allLevels = false)
    {
        {
            QMutexLocker lock(&mutex());
            active() = this;
        }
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
        // A pool thread may be inside the handler still; it is done with this capture once it lets go.
        QMutexLocker lock(&mutex());
        active() = nullptr;
    }
    Q_DISABLE_COPY_MOVE(LogCapture)

    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        QStringList lines;
        for (const Entry& entry : m_entries)
            lines.append(entry.message);
        return lines;
    }
    // A copy of its own: one that shared the list would have a pool thread's next line copy it while it is read.
    QList<Entry> entries() const
    {
        QMutexLocker lock(&mutex());
        QList<Entry> copy;
        copy.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            copy.append(entry);
        return copy;
    }
    QString text() const { return lines().join('\n'); }
    bool contains(const QString& part) const { return text().contains(part); }
    // Whether a line of that level holds the text.
    bool contains(const QString& part, QtMsgType type) const
    {
        for (const Entry& entry : entries()) {
            if (entry.type == type && entry.message.contains(part))
                return true;
        }
        return false;
    }
    void clear()
    {
        QMutexLocker lock(&mutex());
        m_entries.clear();
    }

private:
    // Guards the active capture and its entries.
    static QMutex& mutex()
    {
        static QMutex guard;
        return guard;
    }
    static LogCapture*& active()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QMutexLocker lock(&mutex());
        if (LogCapture* capture = active()) {
            capture->m_entries.append({type, QString::fromLatin1(context.category), message});
        }
    }
    static void enableAll(QLoggingCategory* category)
    {
        category->setEnabled(QtDebugMsg, true);
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
        category->setEnabled(QtCriticalMsg, true);
    }

    QList<Entry> m_entries;
    QtMessageHandler m_previousHandler = nullptr;
    QLoggingCategory::CategoryFilter m_previousFilter = nullptr;
    bool m_filterInstalled = false;
};
