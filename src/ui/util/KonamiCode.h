#pragma once

#include <QObject>

class QEvent;

// Detects the key sequence Up Up Down Down Left Right Left Right B A in the key presses it is fed.
class KonamiCode final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KonamiCode)
public:
    explicit KonamiCode(QObject* parent = nullptr) : QObject(parent) {}
    void input(QEvent* event);

Q_SIGNALS:
    void triggered();

private:
    int m_progress = 0;
};
