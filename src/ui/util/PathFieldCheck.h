#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <type_traits>
#include <utility>

#include "tasks/GuardedPoolRun.h"

// Looks at the disk for the newest text of a path field, never on the GUI thread: typing is gathered for a
// short pause, one look runs at a time (a path on a hung mount holds one pool thread, not one per key), and an
// answer for a text that changed meanwhile is dropped. The field keeps its state until the answer lands; an
// answer that lands after the field went is dropped with this object.
class PathFieldCheck final : public QObject
{
public:
    static constexpr int pauseMs = 150;

    // `look(text)` runs on the pool and takes nothing of the field; `answer(text, result)` runs on the GUI
    // thread for the newest text only.
    template <typename Look, typename Answer>
    PathFieldCheck(QObject* parent, Look look, Answer answer) : QObject(parent)
    {
        using Result = std::invoke_result_t<Look&, const QString&>;
        m_pause.setSingleShot(true);
        m_pause.setInterval(pauseMs);
        connect(&m_pause, &QTimer::timeout, this, &PathFieldCheck::startNewest);
        m_start = [this, look = std::move(look), answer = std::move(answer)](const QString& text, quint64 asked) {
            runOnPoolFor(
                this, [look, text] { return look(text); },
                [this, answer, text, asked](Result result) {
                    m_running = false;
                    if (asked != m_asked) {
                        if (!m_pause.isActive())
                            startNewest();
                        return;
                    }
                    m_answered = asked;
                    answer(text, std::move(result));
                });
        };
    }

    // Looks at `text` once typing pauses; each call starts the pause again.
    void ask(const QString& text);
    // Looks at `text` at once (a chosen file, a page opening).
    void askNow(const QString& text);
    // No answer comes for what was asked so far.
    void cancel();
    // Asked, and the newest text not answered yet.
    bool isChecking() const { return m_answered != m_asked; }

private:
    void startNewest();

    std::function<void(const QString&, quint64)> m_start;
    QTimer m_pause;
    QString m_newest;
    quint64 m_asked = 0;
    quint64 m_answered = 0;
    bool m_running = false;
    bool m_waiting = false;
};
