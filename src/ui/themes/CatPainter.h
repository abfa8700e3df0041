#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QTimer;
class SettingsObject;

// Paints the chosen cat picture, still or animated, into the bottom-right corner of a viewport. The picture
// is read, decoded and scaled on the pool; nothing is painted until it lands, and while a new size is scaled
// the last scaled form is drawn stretched.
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

    // What the pool hands over: a still picture decoded, or an animated one's file for frames to be decoded
    // from memory; neither when the file holds no picture.
    struct Picture
    {
        QImage still;
        QByteArray animated;
    };
    // On the pool.
    static Picture readPicture(const QString& path);

    // The size a picture of `source` takes in `viewport` for the fit "fit", "fill" or anything else (stretch).
    static QSize drawnSize(const QSize& source, const QSize& viewport, const QString& fit);

signals:
    // The picture landed, a new size of it or the next frame: the viewport is to be painted again.
    void updateFrame();

private:
    // What a frame is scaled for: the viewport's size and the fit at the last paint.
    struct Ask
    {
        QSize viewport;
        QString fit;
    };
    // A frame of an animation decoded and scaled on the pool.
    struct Frame
    {
        QImage image;
        QSize sourceSize;
        int delayMs = 0;
    };
    class Animation;

    void show(Picture picture);
    void scaleTo(const QSize& size);
    void startScale();
    void scaled(QImage image);
    void decodeNextFrame();
    void decoded(Frame frame);
    void showNextFrame();

    SettingsObject* m_settings = nullptr;
    // The still picture as read; only the pool scales it, apart from small ones.
    QImage m_image;
    // The last scaled form, drawn stretched until the size asked for lands.
    QPixmap m_shown;
    // The size the next still scale is for; at most one scale runs at a time.
    QSize m_wantedSize;
    bool m_scaling = false;

    // An animation's frames are decoded one ahead of their turn, one at a time.
    std::shared_ptr<Animation> m_animation;
    QTimer* m_frameDue = nullptr;
    std::optional<Frame> m_nextFrame;
    QSize m_frameSourceSize;
    Ask m_lastAsk;
};
