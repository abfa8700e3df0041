#pragma once

#include <QString>

// A page of the new-instance dialog that searches a modpack platform; the dialog carries the search text
// from one such page to the next.
class ModpackProviderBasePage
{
public:
    virtual ~ModpackProviderBasePage() = default;
    virtual void setSearchTerm(QString term) = 0;
    virtual QString getSerachTerm() const = 0;
};
