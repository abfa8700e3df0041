#pragma once

#include <QString>

#include "accounts/MinecraftAccount.h"

class AccountList;

// The account an offline launch asked for by player name only: the listed account of that name, or with
// no account listed at all a new offline account of that name that is not stored. Null otherwise: the
// launch then takes the instance's or the default account and plays it under that name.
MinecraftAccount::Ptr offlineLaunchAccount(const AccountList& accounts, const QString& playerName);
