#pragma once

#include <memory>

#include "accounts/AuthSession.h"
#include "accounts/MinecraftAccount.h"
#include "accounts/Usable.h"
#include "launch/LaunchStep.h"

// Marks the signed-in account as in use while the game runs, so the background refresh leaves it alone.
class ClaimAccount final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClaimAccount)
public:
    // Offline sessions claim nothing.
    ClaimAccount(LaunchTask* parent, AuthSession::Ptr session);
    ~ClaimAccount() override = default;

    bool canAbort() const override { return false; }

public Q_SLOTS:
    void finalize() override;

protected:
    void executeTask() override;

private:
    MinecraftAccount::Ptr m_account;
    std::unique_ptr<UseLock> m_lock;
};
