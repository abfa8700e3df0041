#pragma once

#include <QString>
#include <functional>

#include "accounts/MinecraftAccount.h"

class QWidget;

// The community's Microsoft sign-in: a small modal dialog that runs the device-code sign-in on a new
// account, shows the code to enter on Microsoft's device-login page and follows the sign-in to the game
// profile.
class QuillmereMicrosoftDialog final
{
public:
    struct Result
    {
        // Set only when the sign-in reached a ready game profile.
        MinecraftAccount::Ptr account;
        // One line (two after a failure) for the home; never empty.
        QString message;
    };

    // `prepareAccount` gives the new blank account what its sign-in runs with (network, reply route).
    static Result run(QWidget* parent, bool french, const std::function<void(MinecraftAccount&)>& prepareAccount);

    // Microsoft's device-login page, and nothing that only resembles it.
    static bool isDeviceLoginAddress(const QString& address);
};
