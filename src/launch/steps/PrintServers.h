#pragma once

#include <QHash>
#include <QHostInfo>
#include <QStringList>

#include "launch/LaunchStep.h"

// Prints the addresses that the given host names resolve to, in the caller's order, whatever order the
// answers come in.
class PrintServers final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintServers)
public:
    PrintServers(LaunchTask* parent, const QStringList& servers);
    ~PrintServers() override = default;

    bool canAbort() const override { return true; }

protected:
    void executeTask() override;

private Q_SLOTS:
    void resolveServer(const QHostInfo& info);

private:
    QStringList m_servers;
    // Each answer fills the place of the lookup that asked for it, so a name given twice is answered twice.
    QHash<int, qsizetype> m_places;
    QStringList m_results;
    qsizetype m_answered = 0;
};
