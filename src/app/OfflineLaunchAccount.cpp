/*
 * A listed name wins over making an account; with accounts listed but none matching, the answer is
 * null, not a new account.
 */
#include "OfflineLaunchAccount.h"

#include "accounts/AccountList.h"

MinecraftAccount::Ptr offlineLaunchAccount(const AccountList& accounts, const QString& playerName)
{
    if (playerName.isEmpty())
        return nullptr;
    if (MinecraftAccount::Ptr listed = accounts.getAccountByProfileName(playerName))
        return listed;
    if (accounts.count() == 0)
        return MinecraftAccount::createOffline(playerName);
    return nullptr;
}
