#pragma once

#include "accounts/steps/RequestStep.h"

struct Token;

// Exchanges the Xbox Live user token for an XSTS token of one relying party.
class XboxAuthorizationStep : public RequestStep
{
    Q_OBJECT
public:
    // `token` lives in `data`; `serviceName` names the service in messages.
    XboxAuthorizationStep(AccountData* data,
                          const Net::Context& net,
                          Token* token,
                          QString relyingParty,
                          QString serviceName);

    QString describe() override;

public Q_SLOTS:
    void perform() override;

protected:
    void onRequestDone(QByteArray* response) override;

private:
    // Reports the service's refusal of an HTTP 401; false when the error is of another kind.
    bool processSTSError(const QByteArray& response);

    Token* m_token;
    QString m_relyingParty;
    QString m_serviceName;
};
