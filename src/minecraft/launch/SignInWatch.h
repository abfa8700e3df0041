#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "launch/CensorFilter.h"
#include "tasks/SerialBatches.h"

// Looks over a game's output, off the GUI thread and in the order it came, for the line by which the game names
// its player, which it prints once its window is up. Every batch it looks at goes into the launcher log, which
// is uploaded too, censored as the console is. It tells once and looks no further.
class SignInWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInWatch)
public:
    explicit SignInWatch(QObject* parent = nullptr);
    ~SignInWatch() override;

    // `filter` censors the batch's lines for the launcher log.
    void look(const QStringList& lines, const CensorFilter& filter);
    // Runs `end` once every batch given has been looked at, after signedIn if one named the player.
    void afterLooked(std::function<void()> end) { m_batches.afterLanded(std::move(end)); }

Q_SIGNALS:
    void signedIn();

private:
    struct Batch
    {
        QStringList lines;
        CensorFilter filter;
    };
    struct Look;
    // Touched by one run of the queue at a time.
    std::shared_ptr<Look> m_look;
    bool m_told = false;
    SerialBatches<Batch, bool> m_batches;
};
