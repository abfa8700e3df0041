#pragma once

#include <QString>

#include "modplatform/ResourceAPI.h"

// What reached a platform client's callback; every request must end in exactly one of its functions.
template <typename T>
struct Outcome
{
    int succeeded = 0;
    int failed = 0;
    int aborted = 0;
    T result{};
    QString reason;
    int status = -2;

    ResourceAPI::Callback<T> callback(bool withAbort = true)
    {
        ResourceAPI::Callback<T> callback;
        callback.onSucceed = [this](T& value) {
            ++succeeded;
            result = value;
        };
        callback.onFail = [this](const QString& why, int code) {
            ++failed;
            reason = why;
            status = code;
        };
        if (withAbort)
            callback.onAbort = [this] { ++aborted; };
        return callback;
    }
    int calls() const { return succeeded + failed + aborted; }
};
