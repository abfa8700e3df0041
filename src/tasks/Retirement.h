#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

// The one place that deletes what its owner let go while code may still wait on it: an instance whose folder
// went, a closed window with its pages, a dialog. A question box, a progress dialog or a menu runs an event
// loop of its own with its opener's frames below it; anything deleted inside that loop would be freed under
// them. A retired object is deleted only once the event loop is back at the main loop's own level and nothing
// holds it, so every wait that comes back finds it still there (and Gone, by its own state), never freed.
// GUI thread only.
class Retirement final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Retirement)
public:
    // Says whether something still holds the retired object; asked again at every turn of the main loop.
    using HeldCheck = std::function<bool()>;

    // Called right before the main loop starts. Before that, and where no main loop runs (tests), the main
    // level is the outermost one.
    static void mainLoopStarts();
    // Called once that loop returned, where more loops follow it (the tests): the outermost level is the main
    // one again.
    static void mainLoopEnded();
    static int mainLoopLevel();
    // True when no nested loop runs above the main loop's level.
    static bool atMainLoop();

    // Deletes `object` once the loop is back at the main loop's level and `held` (when given) says false.
    // Retiring an object twice keeps its first hold check.
    static void retire(QObject* object, HeldCheck held = {});
    // Objects retired and not deleted yet, for the tests.
    static int pending();

private:
    Retirement();
    static Retirement& queue();
    void add(QObject* object, HeldCheck held);
    void turn();
    void release();
    void follow(bool on);

    struct Retiree
    {
        QPointer<QObject> object;
        HeldCheck held;
    };
    std::vector<Retiree> m_retirees;
    bool m_following = false;
    bool m_releaseQueued = false;
};
