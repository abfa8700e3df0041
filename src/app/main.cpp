#include "app/gui/Application.h"
#include "ui/mainwindow/MainWindow.h"

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    switch (app.status()) {
        case Application::StartingUp:
        case Application::Initialized: {
            MainWindow window;
            window.show();
            return app.exec();
        }
        case Application::Failed:
            return 1;
        case Application::Succeeded:
            return 0;
    }
    return -1;
}
