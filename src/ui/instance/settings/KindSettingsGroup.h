#pragma once

#include <QGroupBox>

#include "resources/ResourceKind.h"

class MinecraftInstance;
class QLineEdit;

// The check-box group of the instance settings that turns a row's folder on and off and, where the row has a
// folder setting, names the folder. Changes are stored at once.
class KindSettingsGroup final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KindSettingsGroup)
public:
    // The row is copied; it has an enabling setting, which the instance has registered.
    KindSettingsGroup(const ResourceKind& kind, MinecraftInstance* instance, QWidget* parent = nullptr);

    // Shows the instance's values without storing them again.
    void load();

private:
    void storePath();
    void browse();

    const ResourceKind m_kind;
    MinecraftInstance* m_instance;
    QLineEdit* m_path = nullptr;
};
