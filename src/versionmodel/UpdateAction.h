#pragma once

#include <QString>
#include <variant>

// The change the component update task still has to make to one component.
struct UpdateActionChangeVersion
{
    QString targetVersion;
};

// Pick the recommended, else the latest, version that requires the parent at exactly parentVersion.
struct UpdateActionLatestRecommendedCompatible
{
    QString parentUid;
    QString parentName;
    QString parentVersion;
};

struct UpdateActionRemove
{
};

// The version of an important component was changed on request; oldVersion was in use before.
struct UpdateActionImportantChanged
{
    QString oldVersion;
};

using UpdateAction = std::variant<std::monostate,
                                  UpdateActionChangeVersion,
                                  UpdateActionLatestRecommendedCompatible,
                                  UpdateActionRemove,
                                  UpdateActionImportantChanged>;
