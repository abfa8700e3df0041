#pragma once

#include <QString>

class QImage;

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
    // A picture already decoded, installed as the icon file `name` (ending in ".png") once the player accepts.
    virtual void setSuggestedIconImage(const QImage& image, const QString& name) = 0;
    virtual void setSuggestedIcon(const QString& key) = 0;
};
