#pragma once

#include <QWidget>
#include <functional>

#include "resources/ResourceKind.h"
#include "ui/framework/BasePage.h"

class ExternalResourcesPage;
class MinecraftInstance;
class ResourceFolderModel;

// The page of a row whose instance settings turn its folder on and off or move it: while the row has a folder
// model, a page over it, made anew whenever one of those settings changes, so no page outlives its model.
class SwitchedKindPage : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchedKindPage)
public:
    // Makes the page over the row's model of now.
    using MakePage = std::function<ExternalResourcesPage*(ResourceFolderModel* model)>;
    // The row is copied.
    SwitchedKindPage(const ResourceKind& kind, MinecraftInstance* instance, MakePage make, QWidget* parent = nullptr);

    QString displayName() const override;
    QIcon icon() const override;
    QString id() const override { return m_kind.id; }
    QString helpPage() const override;
    // While the row has a model and the page over it would show.
    bool shouldDisplay() const override;
    bool apply() override;
    void openedImpl() override;
    void closedImpl() override;
    void setParentContainer(BasePageContainer* container) override;

    ExternalResourcesPage* innerPage() const { return m_innerPage; }

private:
    void updateContent();
    bool isSelected() const;
    bool isEnabled() const;

    const ResourceKind m_kind;
    MinecraftInstance* m_instance;
    MakePage m_make;
    ExternalResourcesPage* m_innerPage = nullptr;
};
