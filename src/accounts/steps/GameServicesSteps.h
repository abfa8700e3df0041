#pragma once

#include "accounts/steps/RequestStep.h"

// The last steps of a Microsoft sign-in, at the game services: the game token, the profile and the skin image.
class LauncherLoginStep : public RequestStep
{
    Q_OBJECT
public:
    using RequestStep::RequestStep;
    QString describe() override;

public Q_SLOTS:
    void perform() override;

protected:
    void onRequestDone(QByteArray* response) override;
};

class MinecraftProfileStep : public RequestStep
{
    Q_OBJECT
public:
    using RequestStep::RequestStep;
    QString describe() override;

public Q_SLOTS:
    void perform() override;

protected:
    void onRequestDone(QByteArray* response) override;
};

class GetSkinStep : public RequestStep
{
    Q_OBJECT
public:
    using RequestStep::RequestStep;
    QString describe() override;

public Q_SLOTS:
    void perform() override;

protected:
    void onRequestDone(QByteArray* response) override;
    // The skin image is fetched without a token.
    bool sendsCredentials() const override { return false; }
};
