#pragma once

#include <QObject>

#include "community/site/ui/SiteEngine.h"

// The site pages' web engine, built on Qt WebEngine in a library of its own.
class WebEngineSitePlugin final : public QObject, public SiteEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SiteEnginePlugin_iid)
    Q_INTERFACES(SiteEnginePlugin)
public:
    std::unique_ptr<SiteEngine> createEngine(const QString& storageFolder, QObject* owner) override;
};
