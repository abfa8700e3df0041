/*
 * Builds the list of makers from which the settings dialog gets its pages. No page is constructed
 * while the list is built: each maker holds a share of one const copy of the services and creates
 * its page when called. Callbacks that may be empty are tested first, and the page is left unwired
 * where one is missing.
 */
#include "GlobalSettingsPages.h"

#include "ui/instance/settings/JavaPage.h"
#include "ui/instance/settings/MinecraftPage.h"
#include "ui/settings/APIPage.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/ExternalToolsPage.h"
#include "ui/settings/LanguagePage.h"
#include "ui/settings/LauncherPage.h"
#include "ui/settings/ProxyPage.h"

namespace GlobalSettingsPages {
QList<PageMaker> standard(const GlobalSettingsPageServices& services)
{
    // Each maker keeps its own copy: the list outlives the value it was made from.
    const auto s = std::make_shared<const GlobalSettingsPageServices>(services);
    return {
        [s]() -> BasePage* {
            auto* page = new LauncherPage(s->settings, s->updater);
            // The page is sender and context at once, so the connection and the services its
            // lambda holds are released with the page.
            if (s->checkForUpdates)
                QObject::connect(page, &LauncherPage::updateCheckRequested, page, [s] { s->checkForUpdates(); });
            // Asked once, as the page is made; a later change reaches it only through another
            // setUpdatesAllowed() call.
            if (s->updatesAllowed)
                page->setUpdatesAllowed(s->updatesAllowed());
            return page;
        },
        [s]() -> BasePage* { return new LanguagePage(s->translations, s->settings); },
        [s]() -> BasePage* {
            auto* page = new AccountListPage(s->accounts, s->signIn, s->skins);
            // Without a client id no Microsoft sign-in can start; one entered on the Services page counts at once.
            if (s->signInAvailable)
                page->setSignInAvailable(s->signInAvailable);
            return page;
        },
        [s]() -> BasePage* { return new MinecraftPage(s->gameSettings); },
        [s]() -> BasePage* { return new JavaPage(s->gameSettings); },
        [s]() -> BasePage* {
            auto* page = new AppearancePage(s->settings, s->themes);
            // The connection stores its own copy of the callback.
            if (s->catChanged)
                QObject::connect(page, &AppearanceWidget::currentCatChanged, page, s->catChanged);
            return page;
        },
        [s]() -> BasePage* { return new APIPage(s->settings, s->gameSettings.platforms); },
        [s]() -> BasePage* { return new ProxyPage(s->settings, s->network); },
        [s]() -> BasePage* { return new ExternalToolsPage(s->settings, s->profilers, s->mcedit); },
    };
}
}  // namespace GlobalSettingsPages
