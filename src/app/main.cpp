#include "app/FontWarmUp.h"
#include "app/PoolThreadsAhead.h"
#include "app/StartupOptions.h"
#include "app/gui/Application.h"
#include "net/CommitQueue.h"
#include "platform/LocalTimeZone.h"
#include "platform/ProcessFacts.h"
#include "platform/TerminationSignals.h"
#include "tasks/Retirement.h"

int main(int argc, char* argv[])
{
    Platform::pinLocalTimeZone();
    Platform::raiseOpenFileLimit(Net::g_openFilesForLargestBatches);
    // A launch usually runs without a window, and the warm-up would take CPU from the game's start; the
    // application starts it later when the launched instance shows its console.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (!StartupOptions::fromArguments(arguments).launchesWithoutMainWindow()) {
        // Made while no other thread loads a library.
        PoolThreadsAhead::makeAllForWindows();
        FontWarmUp::start();
    }
    // The site pages' web engine comes later, as a plugin; its views need the windows' shared GL context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    switch (app.status()) {
        case Application::StartingUp:
        case Application::Initialized: {
            // A signal to end that came during the start-up is answered here, as the loop would.
            int code = 0;
            if (!Platform::terminationRequested()) {
                Retirement::mainLoopStarts();
                code = app.exec();
            }
            app.setExitCode(code);
            return code;
        }
        case Application::Failed:
            app.setExitCode(1);
            return 1;
        case Application::Succeeded:
            return 0;
    }
    return -1;
}
