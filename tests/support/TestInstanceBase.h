#pragma once

#include "instances/InertInstance.h"

// The production inert instance made launchable, editable and exportable, with a type name of its own. A
// test instance overrides only what its test looks at.
class TestInstanceBase : public InertInstance
{
public:
    using InertInstance::InertInstance;

    QString getStatusbarDescription() override { return {}; }
    QString typeName() const override { return "Test"; }
    bool canLaunch() const override { return BaseInstance::canLaunch(); }
    bool canEdit() const override { return true; }
    bool canExport() const override { return true; }
    QStringList verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>) override
    {
        return {};
    }
};
