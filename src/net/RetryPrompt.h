#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace Net {
struct FailedRequest
{
    QUrl url;
    QString error;
};

// What a job that failed for good tells the user before asking whether to try again.
struct RetryQuestion
{
    QString jobName;
    int attempts = 0;
    int requests = 0;
    QList<FailedRequest> failed;
};

// Asks the user whether a failed network job should run its failed requests again. The question must not
// block: `answer` runs once, later, with true for "retry", and never after `context` is destroyed.
class RetryPrompt
{
public:
    RetryPrompt() = default;
    virtual ~RetryPrompt() = default;
    Q_DISABLE_COPY_MOVE(RetryPrompt)

    virtual void ask(const RetryQuestion& question, QObject* context, std::function<void(bool retry)> answer) = 0;
};
}  // namespace Net
