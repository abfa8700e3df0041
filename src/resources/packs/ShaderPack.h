#pragma once

#include <QMutex>

#include "resources/Resource.h"

enum class ShaderPackFormat : qint32 { VALID = 0, INVALID = 1 };

// A shader pack: valid once its reader found a shaders folder in it.
class ShaderPack final : public Resource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPack)
public:
    using Ptr = shared_qobject_ptr<ShaderPack>;

    explicit ShaderPack(QObject* parent = nullptr);
    explicit ShaderPack(const QFileInfo& file);

    void setPackFormat(ShaderPackFormat format);
    ShaderPackFormat packFormat() const;

    bool valid() const override;

private:
    mutable QMutex m_dataLock;
    ShaderPackFormat m_packFormat = ShaderPackFormat::INVALID;
};
