#pragma once

#include <QPointer>
#include <functional>

#include "updater/UpdaterPrompts.h"

class QProgressDialog;
class QWidget;

// The updater's questions and reports as dialogs over a window.
class UpdaterPromptBoxes final : public UpdaterPrompts
{
public:
    // `parent` is asked each time, so the boxes follow the window that is open then; `quit` ends the launcher.
    UpdaterPromptBoxes(std::function<QWidget*()> parent, std::function<void()> quit);
    ~UpdaterPromptBoxes() override;

    void checkStarted(bool visible) override;
    void checkEnded() override;
    void showMessage(Icon icon, const QString& title, const QString& text, const QString& details) override;
    int offerUpdate(const QString& currentVersion,
                    const QString& availableVersion,
                    const QString& releaseNotes) override;
    void quit() override;

private:
    std::function<QWidget*()> m_parent;
    std::function<void()> m_quit;
    QPointer<QProgressDialog> m_busy;
};
