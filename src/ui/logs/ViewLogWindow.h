#pragma once

#include <QMainWindow>

#include "ui/logs/OtherLogsPage.h"

// The launcher's own logs, live and from its log files, in a window of their own that deletes itself when
// closed.
class ViewLogWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewLogWindow)
public:
    // `services` without an instance: the launcher's log model, settings and data folder.
    explicit ViewLogWindow(const OtherLogsPage::Services& services, QWidget* parent = nullptr);
    ~ViewLogWindow() override = default;

    OtherLogsPage* page() const { return m_page; }

Q_SIGNALS:
    void isClosing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    OtherLogsPage* m_page;
};
