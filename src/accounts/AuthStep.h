#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "util/SharedQObjectPtr.h"

struct AccountData;

// What a sign-in step reports, and the state its flow records.
enum class AccountTaskState {
    Waiting = 0,
    Busy = 1,
    Done = 2,
    ClientChanged = 3,
    ErrorSoft = 4,
    SessionExpired = 5,
    AccountGone = 6,
    ServerUnreachable = 7,
};

// One step of a sign-in: it fills its part of the account record and reports once through finished().
class AuthStep : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthStep)
public:
    using Ptr = shared_qobject_ptr<AuthStep>;

    explicit AuthStep(AccountData* data) : m_data(data) {}
    ~AuthStep() override = default;

    // Shown as the flow's status while the step runs.
    virtual QString describe() = 0;

    // Keeps a record that the flow owns alive as long as the step, whose late replies may still write to it.
    void holdRecord(std::shared_ptr<AccountData> record) { m_heldRecord = std::move(record); }

public Q_SLOTS:
    virtual void perform() = 0;
    virtual void abort() {}

Q_SIGNALS:
    // `message` is shown to the user; for a failure it is the reason.
    void finished(AccountTaskState resultingState, QString message);

protected:
    AccountData* m_data;

private:
    std::shared_ptr<AccountData> m_heldRecord;
};
