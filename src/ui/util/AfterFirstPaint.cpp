#include "AfterFirstPaint.h"

#include <QEvent>
#include <utility>

namespace {
class FirstPaintHook final : public QObject
{
public:
    FirstPaintHook(QWidget* widget, std::function<void()> work) : QObject(widget), m_work(std::move(work))
    {
        widget->installEventFilter(this);
    }

    // The filter sees the paint before the widget paints: the work waits for the turn after.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &FirstPaintHook::runOnce, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void runOnce()
    {
        const std::function<void()> work = std::exchange(m_work, nullptr);
        deleteLater();
        if (work)
            work();
    }

    std::function<void()> m_work;
};
}  // namespace

namespace AfterFirstPaint {
void run(QWidget* widget, std::function<void()> work)
{
    new FirstPaintHook(widget, std::move(work));
}
}  // namespace AfterFirstPaint
