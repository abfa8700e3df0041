#pragma once

#include "net/RetryPrompt.h"

// Asks through NetworkJobFailedDialog, shown window-modal without blocking.
class NetworkJobFailedPrompt final : public Net::RetryPrompt
{
public:
    void ask(const Net::RetryQuestion& question, QObject* context, std::function<void(bool)> answer) override;
};
