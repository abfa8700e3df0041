/*
 * Checks the list of launcher settings pages as a whole: which pages are made, in which order, and
 * whether the services and hooks handed in reach them. The fixture fills a services struct with
 * pointers to its own members, a test adds the hooks it needs, and then the page makers are run.
 * Hooks must be set before the pages are made. The tests declare their pages after the fixture, so
 * the pages are destroyed first, while the objects they point to still exist.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "tools/MCEditTool.h"
#include "translations/TranslationsFixture.h"
#include "ui/framework/BasePage.h"
#include "ui/settings/AccountListPage.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/GlobalSettingsPages.h"
#include "ui/settings/LauncherPage.h"
#include "ui/themes/ThemeManager.h"
#include "updater/ExternalUpdater.h"

namespace {
// Gives fixed answers and ignores every request, so a check counted in a test can only have come
// through the hook and not from the updater.
class IdleUpdater final : public ExternalUpdater
{
public:
    void checkForUpdates() override {}
    bool getAutomaticallyChecksForUpdates() override { return true; }
    double getUpdateCheckInterval() override { return 86400; }
    bool getBetaAllowed() override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void setUpdateCheckInterval(double) override {}
    void setBetaAllowed(bool) override {}
};
}  // namespace

// The launcher settings dialog's page list, as the application hands it its services.
class GlobalSettingsPagesTest : public QObject
{
    Q_OBJECT

    struct PagesFixture
    {
        // Leaves the updater and all hooks unset; tests that need them fill them in before calling
        // pages().
        PagesFixture()
        {
            services.settings = settings.settings();
            // The translations fixture is started before it is asked for the model that the
            // services carry.
            translations.start();
            services.translations = translations.makeModel();
            services.accounts = &accounts;
            services.gameSettings.globalSettings = settings.settings();
            services.themes = &themes;
            services.network = &network;
            services.mcedit = &mcedit;
        }

        // Makes every page once; the caller owns them.
        std::vector<std::unique_ptr<BasePage>> pages() const
        {
            std::vector<std::unique_ptr<BasePage>> made;
            for (const GlobalSettingsPages::PageMaker& make : GlobalSettingsPages::standard(services))
                made.emplace_back(make());
            return made;
        }
        // Returns the first page of the given type, or null when there is none. The vector keeps
        // ownership, so the result is valid only as long as it is.
        template <typename Page>
        static Page* find(const std::vector<std::unique_ptr<BasePage>>& pages)
        {
            for (const auto& page : pages)
                if (auto* found = dynamic_cast<Page*>(page.get()))
                    return found;
            return nullptr;
        }

        // Declared first because the theme manager and the world editor read it in their own
        // initializers further down.
        SettingsPagesFixture settings;
        AccountList accounts;
        ThemeManager themes{settings.settings(), settings.path("iconthemes"), settings.path("catpacks")};
        QNetworkAccessManager network;
        MCEditTool mcedit{settings.settings()};
        TranslationsFixture translations;
        GlobalSettingsPageServices services;
    };

private Q_SLOTS:
    void pagesComeInTheDialogsOrderAndNewOnEveryCall()
    {
        PagesFixture f;
        const auto first = f.pages();
        QStringList ids;
        for (const auto& page : first)
            ids.append(page->id());
        QCOMPARE(ids,
                 (QStringList{"launcher-settings", "language-settings", "accounts", "minecraft-settings",
                              "java-settings", "appearance-settings", "apis", "proxy-settings", "external-tools"}));
        // The dialog deletes its pages when it closes; the next one gets pages of its own.
        const auto second = f.pages();
        QCOMPARE(second.size(), first.size());
        // The first set is still alive here, so its addresses cannot be reused by the second.
        // Different pointers therefore prove that new pages were made.
        for (size_t i = 0; i < first.size(); ++i)
            QVERIFY(first.at(i).get() != second.at(i).get());
    }

    // The hooks the application hands in reach the pages the list makes, also after the value it was
    // given is gone.
    void pagesReachTheApplicationsHooks()
    {
        PagesFixture f;
        // The hooks below capture these locals by reference, so changing this flag later changes
        // what the page is told the next time it asks.
        bool clientIdSet = false;
        QList<int> cats;
        f.services.signIn = [](QWidget*) { return MinecraftAccount::Ptr(); };
        f.services.signInAvailable = [&clientIdSet] { return clientIdSet; };
        f.services.catChanged = [&cats](int index) { cats.append(index); };
        QList<MinecraftAccount::Ptr> skinsShown;
        f.services.skins = [&skinsShown](QWidget*, const MinecraftAccount::Ptr& account) { skinsShown << account; };
        // Added before the pages are made, so the account list has a row 0 for the skin action to
        // work on.
        f.accounts.addAccount(MinecraftAccount::createBlankMSA());
        const auto pages = f.pages();
        // Empties the struct the pages were made from. From here on the hooks work only if the
        // pages hold copies of their own.
        f.services = GlobalSettingsPageServices{};

        auto* accounts = PagesFixture::find<AccountListPage>(pages);
        QVERIFY(accounts);
        QAction* addMicrosoft = accounts->findChild<QAction*>("actionAddMicrosoft");
        QVERIFY(addMicrosoft);
        QVERIFY(!addMicrosoft->isEnabled());
        clientIdSet = true;
        // Changing the flag alone does not update the action; opening the page asks the hook again
        // and enables it.
        accounts->opened();
        QVERIFY(addMicrosoft->isEnabled());
        auto* view = accounts->findChild<QAbstractItemView*>("listView");
        QVERIFY(view);
        // The skin action works on the current row, so one is selected before it is triggered. The
        // hook must then receive exactly the account at index 0.
        view->setCurrentIndex(view->model()->index(0, 0));
        accounts->findChild<QAction*>("actionManageSkins")->trigger();
        QCOMPARE(skinsShown, QList<MinecraftAccount::Ptr>{f.accounts.at(0)});

        auto* appearance = PagesFixture::find<AppearancePage>(pages);
        QVERIFY(appearance);
        appearance->applyCatTheme(0);
        QCOMPARE(cats, QList<int>{0});
    }

    // The launcher page's button asks the application for a check, and only while no game runs.
    void launcherPageAsksForUpdateChecks_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no game runs") << true;
        QTest::newRow("a game runs") << false;
    }
    void launcherPageAsksForUpdateChecks()
    {
        QFETCH(bool, allowed);
        PagesFixture f;
        IdleUpdater updater;
        int checks = 0;
        // The updater and both hooks are set before pages() runs, because the button's state is
        // compared right after the page is made.
        f.services.updater = &updater;
        f.services.checkForUpdates = [&checks] { ++checks; };
        f.services.updatesAllowed = [allowed] { return allowed; };
        const auto pages = f.pages();
        auto* launcher = PagesFixture::find<LauncherPage>(pages);
        QVERIFY(launcher);
        auto* button = launcher->findChild<QPushButton*>("checkLauncherUpdateButton");
        QVERIFY(button);
        QCOMPARE(button->isEnabled(), allowed);
        // Clicking a disabled button from code does nothing, so the same line serves both rows:
        // one check when allowed, none while a game runs.
        button->click();
        QCOMPARE(checks, allowed ? 1 : 0);
    }
};

QUILL_TEST(GlobalSettingsPagesTest)
#include "GlobalSettingsPagesTest.moc"
