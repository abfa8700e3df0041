#include "ThreadReceiver.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThread>

namespace Net {
namespace {
// Frees a receiver of queued answers from any thread. The last answer may be freed by Qt itself while the
// application goes down, with the lock on its posted events held: no deletion can be posted then, and the
// receiver is kept to the end of the process.
void releaseReceiver(QObject* receiver)
{
    if (receiver->thread() == QThread::currentThread() && QCoreApplication::closingDown()) {
        // Receivers of several threads may let go at once.
        static QMutex keptLock;
        static QList<QObject*> keptToTheEnd;
        const QMutexLocker locker(&keptLock);
        keptToTheEnd.append(receiver);
        return;
    }
    receiver->deleteLater();
}
}  // namespace

std::shared_ptr<QObject> makeThreadReceiver()
{
    return std::shared_ptr<QObject>(new QObject, releaseReceiver);
}
}  // namespace Net
