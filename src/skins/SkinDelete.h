#pragma once

#include "skins/SkinRequest.h"

// Resets the profile's active skin to the default one.
class SkinDelete final : public SkinRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinDelete)
public:
    using Ptr = shared_qobject_ptr<SkinDelete>;

    SkinDelete() = default;
    ~SkinDelete() override = default;

    static Ptr make(const QString& servicesBase, const QString& token);

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override;
};
