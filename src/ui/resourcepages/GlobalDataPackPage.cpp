#include "GlobalDataPackPage.h"

#include <QVBoxLayout>

#include "minecraft/MinecraftInstance.h"
#include "resources/DataPackFolderModel.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/resourcepages/DataPackPage.h"

GlobalDataPackPage::GlobalDataPackPage(MinecraftInstance* instance, QWidget* parent)
    : QWidget(parent), m_instance(instance)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SettingsObject* settings = m_instance->settings();
    connect(settings->getSetting("GlobalDataPacksEnabled").get(), &Setting::SettingChanged, this, [this] {
        updateContent();
        if (m_container)
            m_container->refreshContainer();
    });
    connect(settings->getSetting("GlobalDataPacksPath").get(), &Setting::SettingChanged, this,
            &GlobalDataPackPage::updateContent);
}

QString GlobalDataPackPage::displayName() const
{
    return m_innerPage ? m_innerPage->displayName() : QString();
}

QIcon GlobalDataPackPage::icon() const
{
    return m_innerPage ? m_innerPage->icon() : QIcon();
}

QString GlobalDataPackPage::helpPage() const
{
    return m_innerPage ? m_innerPage->helpPage() : QString();
}

bool GlobalDataPackPage::shouldDisplay() const
{
    return m_instance->settings()->get("GlobalDataPacksEnabled").toBool();
}

bool GlobalDataPackPage::apply()
{
    return m_innerPage ? m_innerPage->apply() : true;
}

void GlobalDataPackPage::openedImpl()
{
    if (m_innerPage)
        m_innerPage->openedImpl();
}

void GlobalDataPackPage::closedImpl()
{
    if (m_innerPage)
        m_innerPage->closedImpl();
}

void GlobalDataPackPage::setParentContainer(BasePageContainer* container)
{
    BasePage::setParentContainer(container);
    updateContent();
}

bool GlobalDataPackPage::isSelected() const
{
    return m_container && m_container->selectedPage() == this;
}

void GlobalDataPackPage::updateContent()
{
    if (m_innerPage) {
        if (isSelected())
            m_innerPage->closedImpl();
        m_innerPage->apply();
        layout()->removeWidget(m_innerPage);
        // At once: the instance lets the old model go through the event loop, after this page.
        delete m_innerPage;
        m_innerPage = nullptr;
    }
    if (!shouldDisplay())
        return;
    DataPackFolderModel* model = m_instance->dataPackList();
    if (!model)
        return;
    m_innerPage = new DataPackPage(m_instance, model);
    m_innerPage->setParentContainer(m_container);
    m_innerPage->updateHeaderExtra = [this](const QString& pageId, const QString& text) {
        if (updateHeaderExtra)
            updateHeaderExtra(pageId, text);
    };
    if (isSelected())
        m_innerPage->openedImpl();
    layout()->addWidget(m_innerPage);
}
