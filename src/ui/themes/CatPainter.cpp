#include "CatPainter.h"

#include <QMovie>
#include <QPainter>

#include "settings/SettingsObject.h"

CatPainter::CatPainter(const QString& path, SettingsObject* settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    m_movie = new QMovie(path, QByteArray(), this);
    if (m_movie->isValid()) {
        connect(m_movie, &QMovie::frameChanged, this, &CatPainter::updateFrame);
        m_movie->start();
    } else {
        delete m_movie;
        m_movie = nullptr;
        m_image = QPixmap(path);
    }
}

void CatPainter::paint(QPainter* painter, const QRect& viewport)
{
    QPixmap frame = m_image;
    if (m_movie && m_movie->isValid())
        frame = m_movie->currentPixmap();

    const QString fit = m_settings ? m_settings->get("CatFit").toString() : QString("fit");
    const double opacity = m_settings ? m_settings->get("CatOpacity").toDouble() : 100.0;
    painter->setOpacity(opacity / 100.0);

    QSize target = viewport.size();
    Qt::AspectRatioMode aspect = Qt::IgnoreAspectRatio;
    if (fit == "fill") {
        aspect = Qt::KeepAspectRatio;
    } else if (fit == "fit") {
        // Never enlarged: the target shrinks to the picture before the aspect ratio is kept.
        target = target.boundedTo(frame.size());
        aspect = Qt::KeepAspectRatio;
    }
    if (!frame.isNull())
        frame = frame.scaled(target, aspect, Qt::SmoothTransformation);

    const QRect placed(viewport.right() - frame.width() + 1, viewport.bottom() - frame.height() + 1, frame.width(),
                       frame.height());
    painter->drawPixmap(placed, frame);
    painter->setOpacity(1.0);
}
