#pragma once

#include <QObject>
#include <memory>

namespace Net {
// An object of the calling thread for answers queued from the pool; whoever queues an answer keeps a copy, so
// the object lives until the answer has run or been dropped, and the last copy may go on any thread.
std::shared_ptr<QObject> makeThreadReceiver();
}  // namespace Net
