#include "app/FontWarmUp.h"
#include "app/gui/Application.h"
#include "platform/StartupMemory.h"

int main(int argc, char* argv[])
{
    Platform::reserveHugePageHeap();
    FontWarmUp::start();
    // The site pages' web engine comes later, as a plugin; its views need the windows' shared GL context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    switch (app.status()) {
        case Application::StartingUp:
        case Application::Initialized:
            return app.exec();
        case Application::Failed:
            return 1;
        case Application::Succeeded:
            return 0;
    }
    return -1;
}
