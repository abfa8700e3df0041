#pragma once

#include <QList>
#include <QMainWindow>
#include <QUrl>

// The launcher's main window. It starts empty; the instance view and the community workspace fill it.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Sign-in replies (the launcher's own URL scheme) go to the application's sign-in listeners. Importing
    // instances, packs and resources is not part of this window yet; the user is told so.
    void processURLs(const QList<QUrl>& urls);

signals:
    // The window is closing, after it saved its state and geometry.
    void isClosing();

protected:
    void closeEvent(QCloseEvent* event) override;
};
