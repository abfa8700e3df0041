#pragma once

#include <QIcon>
#include <QString>
#include <functional>

class BasePageContainer;

// Interface of a page widget shown by a page container.
class BasePage
{
public:
    virtual ~BasePage() = default;
    virtual QString id() const = 0;
    virtual QString displayName() const = 0;
    virtual QIcon icon() const = 0;
    // Stores the page's edits; false refuses, which keeps the hosting window open.
    virtual bool apply() { return true; }
    virtual bool shouldDisplay() const { return true; }
    virtual QString helpPage() const { return QString(); }
    virtual void openedImpl() {}
    virtual void closedImpl() {}
    virtual void setParentContainer(BasePageContainer* container) { m_container = container; }
    virtual void retranslate() {}

    void opened()
    {
        isOpened = true;
        openedImpl();
    }
    void closed()
    {
        isOpened = false;
        closedImpl();
    }

    int stackIndex = -1;
    int listIndex = -1;
    // Set by the container: (page id, extra text) appends the text to the header while this page is shown.
    std::function<void(const QString&, const QString&)> updateHeaderExtra;
    BasePageContainer* m_container = nullptr;
    bool isOpened = false;
};
