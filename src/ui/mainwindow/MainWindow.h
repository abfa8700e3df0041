#pragma once

#include <QMainWindow>

// The launcher's main window. It starts empty; the instance view and the community workspace fill it.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
