#pragma once

#include <QList>
#include <QString>

class BasePage;

// Makes a fresh set of pages for a container on every request.
class BasePageProvider
{
public:
    // New page objects; the caller takes ownership.
    virtual QList<BasePage*> getPages() = 0;
    virtual QString dialogTitle() const = 0;
    virtual ~BasePageProvider() = default;
};
