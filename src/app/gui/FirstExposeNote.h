#pragma once

#include <QObject>
#include <QString>

class QWindow;

// Logs a line once a window is first exposed and has painted its first frame: where a start-up ends as the
// player sees it. Goes with its first line, or with the window.
class FirstExposeNote final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirstExposeNote)
public:
    // Nothing when there is no window.
    static void watch(QWindow* window, const QString& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstExposeNote(QWindow* window, const QString& line);
    void note();

    const QString m_line;
    bool m_noted = false;
};
