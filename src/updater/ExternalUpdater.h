#pragma once

#include <QObject>

// A self-updater: checks for launcher updates now or periodically and installs them. The settings pages
// edit its options; a build without an updater has none.
class ExternalUpdater : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExternalUpdater)
public:
    explicit ExternalUpdater(QObject* parent = nullptr) : QObject(parent) {}
    ~ExternalUpdater() override = default;

public Q_SLOTS:
    // Checks now, telling the user what came of it.
    virtual void checkForUpdates() = 0;
    virtual bool getAutomaticallyChecksForUpdates() = 0;
    // Seconds between automatic checks.
    virtual double getUpdateCheckInterval() = 0;
    virtual bool getBetaAllowed() = 0;
    virtual void setAutomaticallyChecksForUpdates(bool check) = 0;
    virtual void setUpdateCheckInterval(double seconds) = 0;
    virtual void setBetaAllowed(bool allowed) = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
};
