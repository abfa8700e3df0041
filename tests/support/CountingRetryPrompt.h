#pragma once

#include "net/RetryPrompt.h"

// Counts the questions whether to try a failed download job again, and declines them.
class CountingRetryPrompt final : public Net::RetryPrompt
{
public:
    void ask(const Net::RetryQuestion&, QObject*, std::function<void(bool)> answer) override
    {
        ++asked;
        answer(false);
    }
    int asked = 0;
};
