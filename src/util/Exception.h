#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of the exceptions thrown by readers and file helpers. Every exception is logged once when built,
// also those that callers catch and handle.
class Exception : public std::exception
{
public:
    explicit Exception(const QString& message);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() noexcept override = default;

    const char* what() const noexcept override { return m_message.constData(); }
    QString cause() const { return QString::fromUtf8(m_message); }

private:
    QByteArray m_message;
};
