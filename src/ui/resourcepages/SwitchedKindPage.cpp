/*
 * Wraps a replaceable inner page and forwards the page calls to it, with neutral answers while
 * there is none. updateContent() is the one place where the inner page is torn down and made; it
 * runs when the container is set and when the enabling or folder setting changes. Nothing is built
 * before one of these happens.
 */
#include "SwitchedKindPage.h"

#include <QVBoxLayout>

#include "minecraft/MinecraftInstance.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/resourcepages/ExternalResourcesPage.h"

SwitchedKindPage::SwitchedKindPage(const ResourceKind& kind,
                                   MinecraftInstance* instance,
                                   MakePage make,
                                   QWidget* parent)
    : QWidget(parent), m_kind(kind), m_instance(instance), m_make(std::move(make))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SettingsObject* settings = m_instance->settings();
    if (const SettingPtr enabled =
            m_kind.enabledSetting.isEmpty() ? nullptr : settings->getSetting(m_kind.enabledSetting)) {
        // The page list shows or hides the page with the setting.
        connect(enabled.get(), &Setting::SettingChanged, this, [this] {
            // The content is renewed before the container refreshes, because shouldDisplay()
            // consults the inner page.
            updateContent();
            if (m_container)
                m_container->refreshContainer();
        });
    }
    if (const SettingPtr folder = m_kind.folderSetting.isEmpty() ? nullptr : settings->getSetting(m_kind.folderSetting))
        connect(folder.get(), &Setting::SettingChanged, this, &SwitchedKindPage::updateContent);
}

QString SwitchedKindPage::displayName() const
{
    return m_innerPage ? m_innerPage->displayName() : QString();
}

QIcon SwitchedKindPage::icon() const
{
    return m_innerPage ? m_innerPage->icon() : QIcon();
}

QString SwitchedKindPage::helpPage() const
{
    return m_innerPage ? m_innerPage->helpPage() : QString();
}

bool SwitchedKindPage::isEnabled() const
{
    return m_kind.enabledSetting.isEmpty() || m_instance->settings()->get(m_kind.enabledSetting).toBool();
}

bool SwitchedKindPage::shouldDisplay() const
{
    // Without an inner page the enabling setting alone decides.
    return isEnabled() && (!m_innerPage || m_innerPage->shouldDisplay());
}

bool SwitchedKindPage::apply()
{
    // With nothing to apply, the answer is success.
    return m_innerPage ? m_innerPage->apply() : true;
}

void SwitchedKindPage::openedImpl()
{
    if (m_innerPage)
        m_innerPage->openedImpl();
}

void SwitchedKindPage::closedImpl()
{
    if (m_innerPage)
        m_innerPage->closedImpl();
}

void SwitchedKindPage::setParentContainer(BasePageContainer* container)
{
    BasePage::setParentContainer(container);
    // The first build waits for this point because the inner page is handed the container too.
    updateContent();
}

bool SwitchedKindPage::isSelected() const
{
    return m_container && m_container->selectedPage() == this;
}

void SwitchedKindPage::updateContent()
{
    if (m_innerPage) {
        // The container sees no page change during a swap, so a selected page's closing and
        // opening calls are made here by hand.
        if (isSelected())
            m_innerPage->closedImpl();
        // Applied before deletion, so that the old page can still store its state.
        m_innerPage->apply();
        layout()->removeWidget(m_innerPage);
        // At once: the instance lets the old model go through the event loop, after this page.
        delete m_innerPage;
        // Cleared before the early returns below, since the forwarding methods test this pointer
        // when the row is off or has no model.
        m_innerPage = nullptr;
    }
    if (!isEnabled())
        return;
    ResourceFolderModel* model = m_instance->folderModel(m_kind);
    if (!model)
        return;
    // The result is used unchecked, so the maker must return a page.
    m_innerPage = m_make(model);
    m_innerPage->setParentContainer(m_container);
    // Looks up the outer callback at call time, so one that is set or replaced later is still
    // reached.
    m_innerPage->updateHeaderExtra = [this](const QString& pageId, const QString& text) {
        if (updateHeaderExtra)
            updateHeaderExtra(pageId, text);
    };
    if (isSelected())
        m_innerPage->openedImpl();
    layout()->addWidget(m_innerPage);
}
