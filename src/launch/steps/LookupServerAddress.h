#pragma once

#include <QDnsLookup>
#include <QString>

#include "launch/LaunchStep.h"
#include "launch/MinecraftTarget.h"

// Resolves a join address through its game service record and writes the host and port it names into the
// join target; any lookup problem keeps the address on the default port, so it never fails the launch.
class LookupServerAddress final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LookupServerAddress)
public:
    explicit LookupServerAddress(LaunchTask* parent);
    ~LookupServerAddress() override = default;

    bool canAbort() const override { return true; }
    void setLookupAddress(const QString& address);
    void setOutputAddressPtr(MinecraftTarget::Ptr output) { m_output = std::move(output); }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void on_dnsLookupFinished();

private:
    void resolve(const QString& address, quint16 port);

    QDnsLookup* m_dnsLookup;
    QString m_lookupAddress;
    MinecraftTarget::Ptr m_output;
};
