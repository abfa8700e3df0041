#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The two look-ups a server address needs: its service record and its host addresses. Answers arrive on
// the context's thread, once, unless the context is gone by then.
class ServerDns
{
public:
    struct ServiceRecord
    {
        QString target;
        quint16 port = 0;
    };
    struct ServiceAnswer
    {
        // Empty when the look-up worked (with or without records).
        QString error;
        QList<ServiceRecord> records;
    };
    struct HostAnswer
    {
        bool failed = false;
        QList<QHostAddress> addresses;
    };

    virtual ~ServerDns() = default;
    virtual void lookupService(const QString& name, QObject* context, std::function<void(ServiceAnswer)> done) = 0;
    virtual void lookupHost(const QString& host, QObject* context, std::function<void(HostAnswer)> done) = 0;

    // The system resolver; it holds no state.
    static ServerDns* system();
};
