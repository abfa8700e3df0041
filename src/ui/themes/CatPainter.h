#pragma once

#include <QObject>
#include <QPixmap>

class QMovie;
class QPainter;
class SettingsObject;

// Paints the chosen cat picture, still or animated, into the bottom-right corner of a viewport.
class CatPainter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatPainter)
public:
    // `settings` gives "CatFit" and "CatOpacity" at every paint; without it the picture is fitted, opaque.
    CatPainter(const QString& path, SettingsObject* settings, QObject* parent = nullptr);

    void paint(QPainter* painter, const QRect& viewport);

signals:
    void updateFrame();

private:
    SettingsObject* m_settings = nullptr;
    QMovie* m_movie = nullptr;
    QPixmap m_image;
};
