#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <functional>

class QMovie;
class QPainter;
class SettingsObject;

// Paints the chosen cat picture, still or animated, into the bottom-right corner of a viewport. The picture
// is read on the pool; nothing is painted until it lands.
class CatPainter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatPainter)
public:
    // `settings` gives "CatFit" and "CatOpacity" at every paint; without it the picture is fitted, opaque.
    CatPainter(const QString& path, SettingsObject* settings, QObject* parent = nullptr);
    // The same for the file `where` answers, which may look into folders: it is asked on the pool.
    CatPainter(std::function<QString()> where, SettingsObject* settings, QObject* parent = nullptr);

    void paint(QPainter* painter, const QRect& viewport);

    // What the pool hands over: a still picture decoded, or an animated one's file for a movie to play from
    // memory; neither when the file holds no picture.
    struct Picture
    {
        QImage still;
        QByteArray animated;
    };
    // On the pool.
    static Picture readPicture(const QString& path);

signals:
    // The picture landed or the movie moved on a frame: the viewport is to be painted again.
    void updateFrame();

private:
    void show(Picture picture);
    QImage scaledFrame(const QImage& frame, const QSize& target, Qt::AspectRatioMode aspect);

    SettingsObject* m_settings = nullptr;
    QMovie* m_movie = nullptr;
    QImage m_image;
    // The last frame scaled, and what it was scaled from and to.
    QImage m_scaled;
    qint64 m_scaledFrom = 0;
    QSize m_scaledTarget;
    Qt::AspectRatioMode m_scaledAspect = Qt::IgnoreAspectRatio;
};
