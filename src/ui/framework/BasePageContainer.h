#pragma once

#include <QString>

class BasePage;

// Host of pages; pages use it to switch page, refresh the list or close their window.
class BasePageContainer
{
public:
    virtual ~BasePageContainer() = default;
    virtual bool selectPage(QString pageId) = 0;
    virtual BasePage* selectedPage() const = 0;
    virtual BasePage* getPage(QString /*pageId*/) { return nullptr; }
    virtual void refreshContainer() = 0;
    virtual bool requestClose() = 0;
};
