#pragma once

#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "support/SyncingWriter.h"

// The two disks every download and install benchmark measures on: a quiet one, and the same disk while another
// program keeps writing and syncing a large file on it (BackgroundWriter). In each round both phases run, the
// quiet and the busy one each going first in every other round, so neither always meets the other's leftovers.
class DiskPhases
{
public:
    // The writer's file goes into `folder`, which should lie on the file system the benchmark writes to.
    explicit DiskPhases(const QString& folder)
        : m_writer(folder + "/quill-busy-disk.bin"), m_haveDd(!QStandardPaths::findExecutable("dd").isEmpty())
    {}
    Q_DISABLE_COPY_MOVE(DiskPhases)

    // Without dd there is no busy phase.
    bool haveBusy() const { return m_haveDd; }
    static QString name(bool busy) { return busy ? "busy disk" : "quiet disk"; }

    // Runs `measure` once in each phase of round `round`, telling it which one it is in.
    void round(int round, const std::function<void(bool busy)>& measure)
    {
        for (int turn = 0; turn < 2; ++turn) {
            const bool busy = (turn + round) % 2 == 1;
            if (busy && !m_haveDd)
                continue;
            if (busy) {
                m_writer.start();
                // The writer has filled the cache once and syncs from here on.
                QTest::qWait(300);
            }
            measure(busy);
            if (busy)
                m_writer.stop();
        }
    }

    // The worst of the figure `measure` answers in each phase over `rounds` rounds (0 for a phase that did not run);
    // nothing when any round failed, which `measure` tells by answering nothing.
    std::optional<std::array<qint64, 2>> worstOver(int rounds,
                                                   const std::function<std::optional<qint64>(bool busy)>& measure)
    {
        std::array<qint64, 2> worst{0, 0};
        bool everyRoundRight = true;
        for (int turn = 0; turn < rounds; ++turn)
            round(turn, [&](bool busy) {
                const std::optional<qint64> figure = measure(busy);
                everyRoundRight = everyRoundRight && figure.has_value();
                worst[busy] = std::max(worst[busy], figure.value_or(0));
            });
        return everyRoundRight ? std::optional(worst) : std::nullopt;
    }

private:
    BackgroundWriter m_writer;
    const bool m_haveDd;
};
