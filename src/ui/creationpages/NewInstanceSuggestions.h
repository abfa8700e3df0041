#pragma once

#include <QString>

class InstanceTask;

// What a creation-source page hands the new-instance dialog, so the pages need not know the dialog that
// lists them.
class NewInstanceSuggestions
{
public:
    virtual ~NewInstanceSuggestions() = default;

    // The receiver owns `task` (null withdraws the suggestion).
    virtual void setSuggestedPack(const QString& name, InstanceTask* task) = 0;
    virtual void setSuggestedPack(const QString& name, QString version, InstanceTask* task) = 0;
    virtual void setSuggestedIconFromFile(const QString& path, const QString& name) = 0;
    virtual void setSuggestedIcon(const QString& key) = 0;
};
