/*
 * Enters the event loop only while work is still pending after construction; otherwise exits at
 * once, 1 for failure, 0 for success.
 */
#include "FileLinkApp.h"

int main(int argc, char** argv)
{
    FileLinkApp app(argc, argv);
    switch (app.status()) {
        case FileLinkApp::Starting:
        case FileLinkApp::Initialized:
            return app.exec();
        case FileLinkApp::Failed:
            return 1;
        case FileLinkApp::Succeeded:
            return 0;
    }
    return -1;
}
