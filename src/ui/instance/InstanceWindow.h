#pragma once

#include <QMainWindow>

#include "accounts/LaunchMode.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceHold.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/instance/InstanceLaunchMenu.h"
#include "ui/instance/pages/ManagedPackHost.h"
#include "ui/instance/settings/GameSettingsServices.h"

class PageContainer;
class QMenu;
namespace Net {
class Context;
}  // namespace Net
class QPushButton;
class QToolButton;
struct LogColors;

// The console window of one instance: all of its pages, with help, launch, kill and close buttons. It
// deletes itself when closed and follows the instance's running state. It holds the instance while it exists,
// so its pages find it even after its folder went.
class InstanceWindow final : public QMainWindow, public BasePageContainer, public ManagedPackHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceWindow)
public:
    // Builds and shows the window. `net` (may be null) carries the pages' uploads; `logColors` (not owned, may be
    // null) colours the log pages.
    InstanceWindow(BaseInstance* instance,
                   const Net::Context* net,
                   GameSettingsServices services = {},
                   const LogColors* logColors = nullptr,
                   QWidget* parent = nullptr);
    ~InstanceWindow() override = default;

    bool selectPage(QString pageId) override;
    BasePage* selectedPage() const override;
    void refreshContainer() override;
    bool requestClose() override;
    void closeAfterPackUpdate() override { close(); }

    bool saveAll();
    QString instanceId() const { return m_instanceId; }
    // The profilers its launch menu offers.
    void setProfilers(InstanceLaunchMenu::ProfilerMap profilers);
    PageContainer* container() const { return m_container; }

signals:
    void isClosing();
    // The user asked to launch the instance: with the Launch button in the normal mode.
    void launchRequested(BaseInstance* instance, LaunchMode mode);
    void killRequested(BaseInstance* instance);

public slots:
    // Follows whether the instance can launch, whether it runs, and its launch menu.
    void updateButtons();

private slots:
    void runningStateChanged(bool running);
    void on_instanceStatusChanged(BaseInstance::Status oldStatus, BaseInstance::Status newStatus);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The instance went: the window ends its pages' questions and progress dialogs without asking anything
    // more and closes, from the event loop rather than from inside the list's removal that told it.
    void closeOverGoneInstance();
    // Ends the questions and progress dialogs that the window's pages wait in.
    void endOwnModals();

    InstanceHold m_hold;
    // Valid while the window exists: it holds the instance.
    BaseInstance* m_instance;
    const QString m_instanceId;
    bool m_doNotSave = false;
    // Closed once: a second close is no news to those who count the windows.
    bool m_closed = false;
    PageContainer* m_container = nullptr;
    QToolButton* m_launchButton = nullptr;
    QMenu* m_launchMenu = nullptr;
    InstanceLaunchMenu::ProfilerMap m_profilers;
    QPushButton* m_killButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
