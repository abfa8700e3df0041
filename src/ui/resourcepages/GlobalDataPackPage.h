#pragma once

#include <QWidget>

#include "ui/framework/BasePage.h"

class DataPackPage;
class MinecraftInstance;

// The page of the instance-wide data packs: while the instance setting switches them on, a data pack page over
// the instance's data pack folder, built anew whenever the setting or the folder changes.
class GlobalDataPackPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalDataPackPage)
public:
    explicit GlobalDataPackPage(MinecraftInstance* instance, QWidget* parent = nullptr);

    QString displayName() const override;
    QIcon icon() const override;
    QString id() const override { return "datapacks"; }
    QString helpPage() const override;
    bool shouldDisplay() const override;
    bool apply() override;
    void openedImpl() override;
    void closedImpl() override;
    void setParentContainer(BasePageContainer* container) override;

    DataPackPage* innerPage() const { return m_innerPage; }

private:
    void updateContent();
    bool isSelected() const;

    MinecraftInstance* m_instance;
    DataPackPage* m_innerPage = nullptr;
};
