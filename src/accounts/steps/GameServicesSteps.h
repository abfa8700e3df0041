#pragma once

#include "accounts/AuthStep.h"
#include "net/NetJob.h"
#include "net/NetRequest.h"

// The last steps of a Microsoft sign-in, at the game services: the game token, the profile and the skin image.
// Each runs one request and reports once when it has ended.
class GameServicesStep : public AuthStep
{
    Q_OBJECT
public:
    using AuthStep::AuthStep;

protected:
    void run(const QString& jobName, const Net::NetRequest::Ptr& request, QByteArray* response);
    virtual void onRequestDone(QByteArray* response) = 0;

    Net::NetRequest::Ptr m_request;
    NetJob::Ptr m_task;
};

class LauncherLoginStep : public GameServicesStep
{
    Q_OBJECT
public:
    using GameServicesStep::GameServicesStep;
    QString describe() override;

public Q_SLOTS:
    void perform() override;

protected:
    void onRequestDone(QByteArray* response) override;
};

class MinecraftProfileStep : public GameServicesStep
{
    Q_OBJECT
public:
    using GameServicesStep::GameServicesStep;
    QString describe() override;

public Q_SLOTS:
    void perform() override;

protected:
    void onRequestDone(QByteArray* response) override;
};

class GetSkinStep : public GameServicesStep
{
    Q_OBJECT
public:
    using GameServicesStep::GameServicesStep;
    QString describe() override;

public Q_SLOTS:
    void perform() override;

protected:
    void onRequestDone(QByteArray* response) override;
};
