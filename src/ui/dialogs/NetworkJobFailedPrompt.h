#pragma once

#include <QHash>
#include <QPointer>

#include "net/RetryPrompt.h"

class NetworkJobFailedDialog;

// Asks through NetworkJobFailedDialog, shown window-modal without blocking. While a host's dialog is open, the
// failures of other jobs on that host join it, so a platform that is down is reported once.
class NetworkJobFailedPrompt final : public Net::RetryPrompt
{
public:
    void ask(const Net::RetryQuestion& question, QObject* context, std::function<void(bool)> answer) override;

private:
    QHash<QString, QPointer<NetworkJobFailedDialog>> m_openByHost;
};
