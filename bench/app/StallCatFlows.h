#pragma once

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QWidget>

#include "StallPhase.h"
#include "TestFiles.h"
#include "ui/themes/CatPainter.h"

namespace StallBench {
// A window that paints the background cat the way the instance view does.
class CatWindow final : public QWidget
{
public:
    explicit CatWindow(const QString& picture) : m_cat(picture, nullptr)
    {
        connect(&m_cat, &CatPainter::updateFrame, this, qOverload<>(&QWidget::update));
    }
    CatPainter& cat() { return m_cat; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_cat.paint(&painter, rect());
    }

private:
    CatPainter m_cat;
};

// A window with a 4096-pixel cat dragged through 30 sizes, a repaint at each, as a resize by the mouse does.
inline FlowResult resizeWindowWithLargeCat(Phase& phase)
{
    const QString picture = phase.dataPath() + "/cat.png";
    QImage image(4096, 4096, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x & 255, y & 255, (x ^ y) & 255, 255));
    writeFile(picture, QByteArray());
    image.save(picture, "PNG");
    CatWindow window(picture);
    window.resize(1200, 800);
    window.show();
    QSignalSpy landed(&window.cat(), &CatPainter::updateFrame);
    if (!landed.wait(g_waitMs))
        return {};
    window.repaint();
    waitFor([] { return Platform::workPool()->activeThreadCount() == 0; }, 20000);
    StallWindow meter;
    for (int i = 0; i < 30; ++i)
        step([&window, i] {
            window.resize(1200 + i * 20, 800 + i * 12);
            window.repaint();
        });
    return meter.close();
}
}  // namespace StallBench
