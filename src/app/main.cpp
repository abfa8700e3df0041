#include "app/gui/Application.h"
#include "platform/FontWarmUp.h"
#include "platform/StartupMemory.h"

int main(int argc, char* argv[])
{
    Platform::reserveHugePageHeap();
    Platform::startFontWarmUp();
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
