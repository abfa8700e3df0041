#pragma once

#include "accounts/steps/RequestStep.h"

// Exchanges the Microsoft token for an Xbox Live user token.
class XboxUserStep : public RequestStep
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
