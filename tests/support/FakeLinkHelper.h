#pragma once

#include <QList>
#include <QString>
#include <mutex>

#include "filesystem/Links.h"

// What a fake helper saw and did, filled on the helper thread and read after the run.
// Written on the helper's thread and read by the test after the run has ended, both under the mutex: the
// thread's end reaches the test only through Qt's queue.
struct FakeHelperLog
{
    std::mutex mutex;
    bool connected = false;
    quint32 announcedSize = 0;
    QList<FS::LinkPair> pairs;
    QString socketPath;
};

// A stand-in for the helper program: joins the server, reads the request and answers every pair with the
// given error, writing the answer in the given number of pieces.
FS::LinkHelperRunner fakeHelper(FakeHelperLog& log, int pieces, int errValue, const QString& errMsg);
