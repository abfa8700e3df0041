#pragma once

#include <QString>

// What the updater shows and asks the user; the user interface implements it and hands it in.
class UpdaterPrompts
{
public:
    enum class Icon { Information, Warning, Critical };
    // What the offer of an update ends with.
    enum OfferResult { Install = 10, RemindLater = 11, Skip = 12 };

    UpdaterPrompts() = default;
    virtual ~UpdaterPrompts() = default;
    UpdaterPrompts(const UpdaterPrompts&) = delete;
    UpdaterPrompts& operator=(const UpdaterPrompts&) = delete;

    // A check has started; the busy indicator shows only when the user started it.
    virtual void checkStarted(bool visible) = 0;
    virtual void checkEnded() = 0;
    // Shown without waiting.
    virtual void showMessage(Icon icon, const QString& title, const QString& text, const QString& details) = 0;
    // Asks whether to install the version; one of OfferResult, anything else when the question was closed.
    virtual int offerUpdate(const QString& currentVersion,
                            const QString& availableVersion,
                            const QString& releaseNotes) = 0;
    // The installer has taken over: the launcher ends.
    virtual void quit() = 0;
};
