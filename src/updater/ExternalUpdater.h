#pragma once

// The options of a self-updater that the settings pages edit. A build without an updater has none.
class ExternalUpdater
{
public:
    ExternalUpdater() = default;
    virtual ~ExternalUpdater() = default;
    ExternalUpdater(const ExternalUpdater&) = delete;
    ExternalUpdater& operator=(const ExternalUpdater&) = delete;

    virtual bool getAutomaticallyChecksForUpdates() = 0;
    virtual void setAutomaticallyChecksForUpdates(bool check) = 0;
    // Seconds between automatic checks.
    virtual double getUpdateCheckInterval() = 0;
    virtual void setUpdateCheckInterval(double seconds) = 0;
};
