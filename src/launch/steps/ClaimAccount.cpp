#include "ClaimAccount.h"

#include "accounts/AccountList.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"

ClaimAccount::ClaimAccount(LaunchTask* parent, AuthSession::Ptr session) : LaunchStep(parent)
{
    AccountList* accounts = m_parent->host().accounts();
    if (session && session->launch_mode == LaunchMode::Normal && accounts)
        m_account = accounts->getAccountByProfileName(session->player_name);
}

void ClaimAccount::executeTask()
{
    if (m_account) {
        auto lock = std::make_unique<UseLock>(m_account);
        m_lock = std::move(lock);
    }
    emitSucceeded();
}

void ClaimAccount::finalize()
{
    m_lock.reset();
}
