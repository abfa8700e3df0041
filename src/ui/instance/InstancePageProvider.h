#pragma once

#include <QObject>
#include <functional>

#include "ui/framework/BasePageProvider.h"
#include "ui/instance/settings/GameSettingsServices.h"

class BaseInstance;
namespace Net {
class Context;
}  // namespace Net
struct LogColors;

// Makes the pages of one instance, always all of them and in their fixed order; each page decides
// itself whether it is listed.
class InstancePageProvider final : public QObject, public BasePageProvider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstancePageProvider)
public:
    // `net` (may be null) carries the pages' uploads; `logColors` (not owned, may be null) colours the log pages.
    InstancePageProvider(BaseInstance* instance,
                         const Net::Context* net,
                         GameSettingsServices services = {},
                         const LogColors* logColors = nullptr,
                         QObject* parent = nullptr);
    ~InstancePageProvider() override = default;

    QList<BasePage*> getPages() override;
    // The same pages, one maker each in their order, for a caller that makes them one at a time. A maker
    // uses the instance, which must still exist when it is called.
    using PageMaker = std::function<BasePage*()>;
    QList<PageMaker> pageMakers() const;
    QString dialogTitle() const override;

private:
    BaseInstance* m_instance;
    const Net::Context* m_net;
    GameSettingsServices m_services;
    const LogColors* m_logColors;
};
