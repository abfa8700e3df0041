#pragma once

#include <functional>

#include "BasePage.h"
#include "BasePageProvider.h"

// A provider built from page classes registered in order.
class GenericPageProvider final : public BasePageProvider
{
public:
    explicit GenericPageProvider(const QString& dialogTitle) : m_dialogTitle(dialogTitle) {}

    template <typename PageClass>
    void addPage()
    {
        m_creators.append([] { return static_cast<BasePage*>(new PageClass()); });
    }
    // For pages that need services handed to them; `create` makes a new page on every call.
    void addPage(std::function<BasePage*()> create) { m_creators.append(std::move(create)); }

    QList<BasePage*> getPages() override
    {
        QList<BasePage*> pages;
        for (const auto& create : m_creators)
            pages.append(create());
        return pages;
    }
    QString dialogTitle() const override { return m_dialogTitle; }

private:
    QList<std::function<BasePage*()>> m_creators;
    QString m_dialogTitle;
};
