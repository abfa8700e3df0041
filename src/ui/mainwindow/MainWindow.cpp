#include "MainWindow.h"

#include "app/BuildConfig.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(BuildConfig.displayName);
    resize(800, 600);
}
